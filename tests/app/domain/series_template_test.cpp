/*
 * Tests SeriesTemplate, the JSON text that holds the fields a repeating series gives each of its
 * items. encode writes every key in a fixed order as compact JSON, with null for an absent
 * alertOffsets. decode fills defaults for missing or null keys and truncates numbers. It throws
 * SeriesTemplateError for text that is not a JSON object, has a value of the wrong JSON type, or
 * is nested too deep. seriesTemplateFromTask copies only the fields a template has from a Task.
 */
#include "domain/rows.h"
#include "domain/series_template.h"

#include <gtest/gtest.h>

namespace {

TEST(SeriesTemplate, EncodesEveryKeyInOrderCompactly)
{
    SeriesTemplate t;
    t.listId = QStringLiteral("L");
    t.type = QStringLiteral("task");
    t.title = QStringLiteral("Caf\u00e9 \"run\"");
    t.note = QStringLiteral("line\nnext");
    t.importance = 3;
    t.titleBold = true;
    t.timeToComplete = 900;
    t.isAllDay = false;
    // The expected text pins the key order, the escaped quote and newline, and the non-ASCII
    // letter written as is. Any change in the encoder's output therefore fails here.
    EXPECT_EQ(t.encode().toStdString(),
              "{\"listId\":\"L\",\"type\":\"task\",\"title\":\"Caf\u00e9 \\\"run\\\"\",\"note\":\"line\\nnext\","
              "\"importance\":3,\"titleBold\":true,\"timeToComplete\":900,\"isAllDay\":false,\"alertOffsets\":null}");

    t.alertOffsets = QStringLiteral("900,0");
    EXPECT_TRUE(t.encode().endsWith(QStringLiteral("\"alertOffsets\":\"900,0\"}")));
    // Decoding the encoded text gives back an equal template, alertOffsets included.
    EXPECT_EQ(SeriesTemplate::decode(t.encode()), t);
}

TEST(SeriesTemplate, MissingAndNullKeysTakeDefaultsAndNumbersAreTruncated)
{
    const SeriesTemplate t =
        SeriesTemplate::decode(QStringLiteral(R"({"title":"T","importance":2.9,"timeToComplete":-60.5,"note":null})"));
    EXPECT_EQ(t.type, QStringLiteral("appointment"));
    EXPECT_FALSE(t.titleBold);
    EXPECT_EQ(t.listId, QString());
    EXPECT_EQ(t.note, QString());
    EXPECT_EQ(t.importance, 2);
    EXPECT_EQ(t.timeToComplete, -60);
    EXPECT_FALSE(t.isAllDay);
    EXPECT_EQ(t.alertOffsets, std::nullopt);
}

class SeriesTemplateRefuses : public ::testing::TestWithParam<const char*> {};

TEST_P(SeriesTemplateRefuses, TextThatIsNotAnObjectOrHasWrongTypes)
{
    // Every listed text must raise SeriesTemplateError, not some other exception or a half-filled
    // template.
    EXPECT_THROW(SeriesTemplate::decode(QString::fromUtf8(GetParam())), SeriesTemplateError) << GetParam();
}

// A template arrives from other devices and from backups: one nested past the limits of outside JSON is
// refused, not walked.
const std::string kNestedTooDeep = R"({"title":)" + std::string(100, '[') + std::string(100, ']') + "}";

// The cases are empty and malformed text, a top-level array and a string, and objects whose value
// has the wrong JSON type: a number title, a string importance, 1 in place of a boolean, and an
// array for alertOffsets.
INSTANTIATE_TEST_SUITE_P(Texts, SeriesTemplateRefuses,
                         ::testing::Values("", "{not json", "[1,2]", "\"text\"", R"({"title":5})",
                                           R"({"importance":"high"})", R"({"titleBold":1})",
                                           R"({"alertOffsets":[900]})", kNestedTooDeep.c_str()));

TEST(SeriesTemplate, FromTaskCopiesTheSharedFields)
{
    Task task;
    task.listId = QStringLiteral("L");
    task.type = QStringLiteral("appointment");
    task.title = QStringLiteral("Gym");
    task.note = QStringLiteral("bring towel");
    task.importance = 1;
    task.titleBold = false;
    task.timeToComplete = 1800;
    task.isAllDay = true;
    task.alertOffsets = QStringLiteral("0");
    task.deadlineUtc = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);
    // The task's deadlineUtc has no template field, so the result matches a template built from
    // the shared fields alone.
    const SeriesTemplate t = seriesTemplateFromTask(task);
    SeriesTemplate expected;
    expected.listId = QStringLiteral("L");
    expected.type = QStringLiteral("appointment");
    expected.title = QStringLiteral("Gym");
    expected.note = QStringLiteral("bring towel");
    expected.importance = 1;
    expected.titleBold = false;
    expected.timeToComplete = 1800;
    expected.isAllDay = true;
    expected.alertOffsets = QStringLiteral("0");
    EXPECT_EQ(t, expected);
}

} // namespace

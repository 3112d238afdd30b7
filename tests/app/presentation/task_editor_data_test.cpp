/*
 * Checks TaskEditorData, the editor form's value, in three roles: JSON kept in saved application
 * state, conversion to and from stored task rows and series templates, and the readable rule
 * sentence. JSON keys are written in a fixed order, with absent optionals written as null. Reading
 * accepts loose values for optional keys but throws TaskEditorDataError when a required key is
 * missing or mistyped. fullDraft sets every field to a non-default value, so a round trip shows
 * any field that gets lost.
 */
#include "support/time_fixtures.h"

#include "domain/recurrence_rule.h"
#include "domain/series_template.h"
#include "presentation/editor_form_rules.h"
#include "presentation/task_editor_data.h"
#include "support/sample_rows.h"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;
using std::chrono::seconds;

TaskEditorData fullDraft()
{
    TaskEditorData d;
    d.listId = "L";
    d.seriesId = QStringLiteral("S");
    d.sortOrder = 7;
    d.type = "appointment";
    d.title = QString::fromUtf8("Dentist \xF0\x9F\xA6\xB7");
    d.note = "bring \"card\"\nand forms";
    d.importance = 3;
    d.titleBold = true;
    d.timeToComplete = 1800;
    d.deadlineUtc = utc(2026, 5, 21, 13, 30);
    d.isAllDay = false;
    // A null entry is the form's "None" choice; negative offsets are kept as given, as the dump
    // below shows.
    d.alertOffsets = {seconds(900), std::nullopt, seconds(0), seconds(-3600)};
    d.dateTimeCompleted = utc(2026, 5, 20, 8);
    d.isDone = true;
    // dateTimeCompleted and completedUtc get different hours, so a round trip that swapped them
    // would fail.
    d.completedUtc = utc(2026, 5, 20, 9);
    d.recurrenceJson = QStringLiteral(R"({"frequency":"weekly","duration":"forever"})");
    d.recurrenceExceptionsHR = QStringLiteral(" (except tomorrow)");
    return d;
}

TEST(TaskEditorDataJson, WritesEveryKeyInOrder)
{
    // ordered_json keeps insertion order, so iterating yields the keys in the order toJson wrote
    // them.
    const Json json = TaskEditorData().toJson();
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"listId", "sortOrder", "type", "title", "note", "importance", "titleBold",
                                              "timeToComplete", "deadlineUtc", "isAllDay", "alertOffsets", "seriesId",
                                              "dateTimeCompleted", "isDone", "completedUtc", "recurrenceJson",
                                              "recurrenceExceptionsHR"}));
    EXPECT_TRUE(json["deadlineUtc"].is_null());
    EXPECT_TRUE(json["seriesId"].is_null());

    const Json full = fullDraft().toJson();
    // Times are written in UTC with milliseconds and a Z suffix.
    EXPECT_EQ(full["deadlineUtc"], "2026-05-21T13:30:00.000Z");
    EXPECT_EQ(full["alertOffsets"].dump(), "[900,null,0,-3600]");
}

TEST(TaskEditorDataJson, RoundTripKeepsEveryField)
{
    const TaskEditorData d = fullDraft();
    EXPECT_EQ(TaskEditorData::fromJson(d.toJson()), d);
    // Through text too, as the saved application state holds it.
    EXPECT_EQ(TaskEditorData::fromJson(Json::parse(d.toJson().dump())), d);
    TaskEditorData empty;
    empty.listId = "L";
    empty.type = "task";
    // A draft with only the required fields set also round-trips, so the defaults survive.
    EXPECT_EQ(TaskEditorData::fromJson(empty.toJson()), empty);
}

TEST(TaskEditorDataJson, MissingOptionalKeysTakeDefaults)
{
    // listId, type and sortOrder are the required keys, as the failing cases below confirm.
    const TaskEditorData d = TaskEditorData::fromJson(Json::parse(R"({"listId":"L","type":"memo","sortOrder":3})"));
    EXPECT_EQ(d.title, "");
    EXPECT_EQ(d.note, "");
    EXPECT_EQ(d.importance, 0);
    EXPECT_EQ(d.timeToComplete, 0);
    EXPECT_FALSE(d.titleBold || d.isAllDay || d.isDone);
    EXPECT_TRUE(d.alertOffsets.isEmpty());
    EXPECT_FALSE(d.deadlineUtc || d.completedUtc || d.dateTimeCompleted || d.seriesId || d.recurrenceJson);
}

TEST(TaskEditorDataJson, LenientValuesReadAsTheTextsSay)
{
    // Fractional offsets round to the nearest second, so 900.4 and 899.6 both give 900; a string,
    // null or boolean becomes no offset. Empty, numeric or unparsable dates read as absent.
    const TaskEditorData d = TaskEditorData::fromJson(Json::parse(
        R"({"listId":"L","type":"task","sortOrder":3,"title":null,"alertOffsets":[900.4,899.6,"x",null,true,60],)"
        R"("deadlineUtc":"","completedUtc":12,"dateTimeCompleted":"not a date"})"));
    EXPECT_EQ(d.alertOffsets, (QList<OptionalDuration>{seconds(900), seconds(900), std::nullopt, std::nullopt,
                                                       std::nullopt, seconds(60)}));
    EXPECT_FALSE(d.deadlineUtc || d.completedUtc || d.dateTimeCompleted);
}

TEST(TzTaskEditorDataJson, DateTextsWithoutZoneAreAppLocal)
{
    // A date text without a zone is read as app-local wall time and then held as UTC.
    const TaskEditorData d = TaskEditorData::fromJson(
        Json::parse(R"({"listId":"L","type":"task","sortOrder":3,"deadlineUtc":"2026-05-21T09:30:00"})"));
    EXPECT_EQ(*d.deadlineUtc, wall(2026, 5, 21, 9, 30));
    EXPECT_EQ(d.deadlineUtc->timeSpec(), Qt::UTC);
}

TEST(TaskEditorDataJson, RequiredKeysMissingOrMistypedFail)
{
    // sortOrder must be an integer, not a string or a fraction. importance and isDone may not be
    // strings, alertOffsets must be an array, and the document itself must be an object.
    for (const char* bad :
         {R"({"type":"task","sortOrder":1})", R"({"listId":"L","sortOrder":1})", R"({"listId":"L","type":"task"})",
          R"({"listId":"L","type":"task","sortOrder":"1"})", R"({"listId":"L","type":"task","sortOrder":1.5})",
          R"({"listId":7,"type":"task","sortOrder":1})",
          R"({"listId":"L","type":"task","sortOrder":1,"importance":"high"})",
          R"({"listId":"L","type":"task","sortOrder":1,"isDone":"yes"})",
          R"({"listId":"L","type":"task","sortOrder":1,"alertOffsets":"900"})", R"([1])"}) {
        EXPECT_THROW(TaskEditorData::fromJson(Json::parse(bad)), TaskEditorDataError) << bad;
    }
}

TEST(TaskEditorDataRows, FromAndToAStoredRow)
{
    // Pinning the clock fixes the modification time that toDbTask stamps.
    ClockGuard clock(utc(2026, 5, 20, 12));
    Task t;
    t.modifiedAtUtc = utc(2026, 1, 1);
    t.id = "T";
    t.seriesId = QStringLiteral("S");
    t.title = "Done thing";
    t.importance = 2;
    t.titleBold = false;
    t.listId = "L";
    t.type = "task";
    t.timeToComplete = 600;
    t.note = "n";
    t.deadlineUtc = utc(2026, 5, 19, 9);
    t.isAllDay = true;
    t.dateTimeCompleted = utc(2026, 5, 19, 10);
    t.sortOrder = 12;
    t.alertOffsets = QStringLiteral("900,0,-3600");

    // The row's completion time moves into completedUtc and sets isDone, leaving dateTimeCompleted
    // empty; the comma list "900,0,-3600" becomes three offsets in seconds.
    const TaskEditorData d = TaskEditorData::fromDbTask(t);
    EXPECT_TRUE(d.isDone);
    EXPECT_EQ(d.completedUtc, t.dateTimeCompleted);
    EXPECT_FALSE(d.dateTimeCompleted.has_value());
    EXPECT_EQ(d.recurrenceJson, "");
    EXPECT_EQ(d.recurrenceExceptionsHR, "");
    EXPECT_EQ(d.alertOffsets, (QList<OptionalDuration>{seconds(900), seconds(0), seconds(-3600)}));

    Task expected = t;
    // Converting back stamps the clock's time and marks the row dirty; every other field returns
    // unchanged.
    expected.modifiedAtUtc = utc(2026, 5, 20, 12);
    expected.dirty = true;
    EXPECT_EQ(d.toDbTask("T"), expected);

    // The form edits a copy: the original stays as it was.
    TaskEditorData copy = d.copy();
    copy.alertOffsets.append(std::nullopt);
    EXPECT_EQ(d.alertOffsets.size(), 3);
    // A "None" offset means no alarms at all.
    EXPECT_FALSE(copy.toDbTask("T").alertOffsets.has_value());
}

TEST(TaskEditorDataRows, EveryItemFieldTravelsToTheEditorItsDraftAndItsTemplate)
{
    ClockGuard clock(utc(2026, 5, 20, 12));
    // Each sample item must survive row to editor to row with only the stamp, deleted flag and
    // dirty flag changed, and give the same series template by either route.
    for (const Task& task : sampleItems()) {
        Task expected = task;
        expected.modifiedAtUtc = utc(2026, 5, 20, 12);
        expected.deleted = false;
        expected.dirty = true;
        const TaskEditorData d = TaskEditorData::fromDbTask(task);
        EXPECT_EQ(d.toDbTask(task.id), expected);
        EXPECT_EQ(seriesTemplateFromEditorData(d), seriesTemplateFromTask(task));

        // A draft keeps the item and its start, not its place, series or completion.
        expected.seriesId = std::nullopt;
        // The draft's sort order is the fixed 1000000000 whatever the item's was.
        expected.sortOrder = 1000000000;
        expected.dateTimeCompleted = std::nullopt;
        EXPECT_EQ(draftFormData(d).toDbTask(task.id), expected);
    }
}

TEST(TzTaskEditorDataRule, SentenceTakesTheDeadlineAsAnchorWhenTheRuleHasNone)
{
    // Monday 25 May 2026; the deadline is tomorrow, a Tuesday, at 09:00.
    ClockGuard clock(wall(2026, 5, 25, 12, 0));
    TaskEditorData d;
    d.deadlineUtc = wall(2026, 5, 26, 9, 0).toUTC();
    // With no rule the sentence is empty, and a null rule string gives the same.
    EXPECT_EQ(d.ruleStrHr(), "");
    d.recurrenceJson = QString();
    EXPECT_EQ(d.ruleStrHr(), "");
    d.recurrenceJson = QStringLiteral(R"({"frequency":"weekly","weekday":2,"duration":"forever"})");
    // The rule has no anchorLocal, so the deadline gives both the time and the start day: 26 May
    // at 09:00, tomorrow against the pinned Monday.
    EXPECT_EQ(d.ruleStrHr(), "Every Tue at 09:00, until cancelled, starting tomorrow");
    // The series' own exception days never show here.
    d.recurrenceJson =
        QStringLiteral(R"({"frequency":"daily","duration":"count","count":2,"anchorLocal":"2026-05-25T07:00:00.000"})");
    // An anchor inside the rule wins over the deadline: 07:00 on 25 May, which is today.
    EXPECT_EQ(d.ruleStrHr(), "Every day at 07:00, 2 times, starting today");
    d.deadlineUtc.reset();
    d.recurrenceJson = QStringLiteral(R"({"frequency":"daily","duration":"forever"})");
    // Lacking both an anchor and a deadline gives an error sentence rather than a throw; only
    // unparsable JSON throws.
    EXPECT_EQ(d.ruleStrHr(), "Invalid rule: no anchor");
    d.recurrenceJson = QStringLiteral("{broken");
    EXPECT_THROW(d.ruleStrHr(), RecurrenceRuleError);
}

TEST(SeriesTemplateFromEditor, TakesTheSharedFields)
{
    TaskEditorData d = fullDraft();
    const SeriesTemplate t = seriesTemplateFromEditorData(d);
    EXPECT_EQ(t.listId, "L");
    EXPECT_EQ(t.type, "appointment");
    EXPECT_EQ(t.title, d.title);
    EXPECT_EQ(t.note, d.note);
    EXPECT_EQ(t.importance, 3);
    EXPECT_TRUE(t.titleBold);
    EXPECT_EQ(t.timeToComplete, 1800);
    EXPECT_FALSE(t.isAllDay);
    EXPECT_FALSE(t.alertOffsets.has_value()); // it holds a "None" entry
    d.alertOffsets = {seconds(900), seconds(0)};
    // Offsets without a "None" entry are joined as comma-separated seconds.
    EXPECT_EQ(seriesTemplateFromEditorData(d).alertOffsets, "900,0");
}

} // namespace

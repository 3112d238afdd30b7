/*
 * Checks the iCalendar export. icsText escapes property values and drops control characters,
 * icsLine folds one logical line into physical lines of at most 75 UTF-8 octets, taskAsIcs writes
 * one VEVENT for a completed item, and completedAsIcs wraps the chosen lists' completed items in a
 * VCALENDAR. physicalLines splits output on CRLF and reports any stray CR or LF, so each test that
 * uses it also checks line endings. The whole-calendar test reads the text back through libical's
 * parser, whose component tree is owned by a unique_ptr that frees it.
 */
#include "domain/ics_export.h"

#include <libical/ical.h>

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every item built here is completed at 2024-05-01 13:45:00 UTC, which is where the expected
// DTSTAMP and DTSTART value 20240501T134500Z comes from.
Task completed(const QString& id, const QString& listId, const QString& title, const QString& note = {},
               const QString& type = QStringLiteral("task"))
{
    Task t;
    t.id = id;
    t.listId = listId;
    t.title = title;
    t.note = note;
    t.type = type;
    t.dateTimeCompleted = QDateTime(QDate(2024, 5, 1), QTime(13, 45, 0), Qt::UTC);
    return t;
}

// The physical lines (without their CRLF); fails when a line does not end in CRLF.
QStringList physicalLines(const QString& text)
{
    EXPECT_TRUE(text.endsWith("\r\n"));
    QStringList lines = text.split("\r\n");
    // Splitting on CRLF leaves one empty element after the final terminator ("A\r\nB\r\n" gives A,
    // B and an empty string); removing it keeps only the real lines.
    lines.removeLast();
    // A CR or LF left inside a part means a line was ended without the full CRLF pair.
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains('\n') || line.contains('\r')) << line.toStdString();
    return lines;
}

// Lets the unique_ptr free the parsed tree when it leaves scope, including when an ASSERT returns
// early.
struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

Component parse(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return Component(icalparser_parse_string(bytes.constData()));
}

TEST(IcsText, EscapesValuesAndDropsControlCharacters)
{
    struct Case {
        QString text;
        QString expected;
    };
    // Backslash, semicolon and comma each gain a backslash. CRLF, a lone CR and a lone LF each
    // become the two characters \n, so "\r\n\n\r" gives three of them. Tab and non-ASCII
    // characters pass through, while the other control characters vanish.
    const Case cases[] = {
        {"Milk; eggs, bread", "Milk\\; eggs\\, bread"},
        {"C:\\path", "C:\\\\path"},
        {"\\;", "\\\\\\;"},
        {"two\nlines", "two\\nlines"},
        {"two\r\nlines", "two\\nlines"},
        {"lone\rCR", "lone\\nCR"},
        {"\r\n\n\r", "\\n\\n\\n"},
        {"tab\tkept", "tab\tkept"},
        {QString("bell") + QChar(7) + "null" + QChar(0) + "del" + QChar(0x7F), "bellnulldel"},
        {QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80"), QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(icsText(c.text), c.expected) << c.text.toStdString();
}

TEST(IcsLine, FoldsAt75OctetsNeverInsideACharacter)
{
    const QString euro = QString::fromUtf8("\xE2\x82\xAC"); // three octets
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // four octets, two UTF-16 units
    struct Case {
        const char* name;
        QString line;
        QStringList expected;
    };
    // A continuation line starts with a space that counts toward its 75 octets, so the middle line
    // of three holds 74 characters. A character that would cross octet 75 moves whole to the next
    // line: 73 a's plus the 3-octet euro would need 76, so the euro starts the continuation, while
    // 72 a's plus the euro make exactly 75.
    const Case cases[] = {
        {"short", "END:VEVENT", {"END:VEVENT"}},
        {"exactly 75", QString(75, 'a'), {QString(75, 'a')}},
        {"76", QString(76, 'a'), {QString(75, 'a'), " a"}},
        {"100 after SUMMARY:", "SUMMARY:" + QString(100, 'x'), {"SUMMARY:" + QString(67, 'x'), " " + QString(33, 'x')}},
        {"a 3-octet character at octet 75", QString(73, 'a') + euro + "b", {QString(73, 'a'), " " + euro + "b"}},
        {"a 3-octet character that just fits", QString(72, 'a') + euro + "b", {QString(72, 'a') + euro, " b"}},
        {"a 4-octet character", QString(72, 'a') + emoji, {QString(72, 'a'), " " + emoji}},
        {"three lines", QString(75 + 74 + 10, 'z'), {QString(75, 'z'), " " + QString(74, 'z'), " " + QString(10, 'z')}},
    };
    for (const Case& c : cases) {
        const QStringList lines = physicalLines(icsLine(c.line));
        EXPECT_EQ(lines, c.expected) << c.name;
        for (const QString& line : lines)
            EXPECT_LE(line.toUtf8().size(), 75) << c.name;
    }
}

TEST(TaskAsIcs, OneCompletedItemsEventWithoutAnEnd)
{
    // The summary is a fixed prefix, the type in parentheses and the escaped title. DTSTAMP and
    // DTSTART both carry the completion instant, and no DTEND is written.
    EXPECT_EQ(physicalLines(taskAsIcs(completed("id-1", "L", "Call Bob, Ann; Sue", "line 1\nline 2", "appointment"))),
              QStringList({"BEGIN:VEVENT", "UID:id-1@theBrambleworx", "DTSTAMP:20240501T134500Z",
                           "DTSTART:20240501T134500Z", "SUMMARY:Brambleworx (appointment): Call Bob\\, Ann\\; Sue",
                           "DESCRIPTION:line 1\\nline 2", "STATUS:CONFIRMED", "END:VEVENT"}));
    // An item with an empty note still gets a DESCRIPTION line, with an empty value.
    EXPECT_TRUE(taskAsIcs(completed("id-3", "L", "no note")).contains("\r\nDESCRIPTION:\r\n"));
    Task open = completed("id-2", "L", "open");
    open.dateTimeCompleted.reset();
    // An item with no completion time yields an empty string instead of an event.
    EXPECT_EQ(taskAsIcs(open), QString());
    // Milliseconds are dropped, so 23:59:59.999 stays in the same second and year.
    EXPECT_EQ(icsInstant(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)), "20241231T235959Z");
}

TEST(CompletedAsIcs, AWholeCalendarReadsBackInAnIndependentParser)
{
    const QString longNote = QString::fromUtf8("Caf\xC3\xA9 au lait \xE2\x98\x95, ") + QString(80, 'n')
                             + QString::fromUtf8(" \xF0\x9F\x98\x80\r\nsecond line; \\ end");
    Task open = completed("open", "A", "not completed");
    open.dateTimeCompleted.reset();
    // Only "first" and the CRLF-id memo are both completed and in list A, so the parsed calendar
    // must hold exactly two events.
    const std::vector<Task> tasks{
        completed("first", "A", "Milk, eggs", longNote),
        completed("elsewhere", "B", "other list"),
        open,
        completed("hostile\r\nATTENDEE:mailto:x@example.org", "A", "quiet", "shh", "memo"),
    };
    const QString text = completedAsIcs(tasks, {"A"});
    const QStringList lines = physicalLines(text);
    EXPECT_EQ(lines.mid(0, 5), QStringList({"BEGIN:VCALENDAR", "VERSION:2.0", "CALSCALE:GREGORIAN", "METHOD:PUBLISH",
                                            "PRODID:-//theBrambleworx//EN"}));
    EXPECT_EQ(lines.last(), "END:VCALENDAR");
    for (const QString& line : lines) {
        EXPECT_LE(line.toUtf8().size(), 75);
        EXPECT_FALSE(line.startsWith("DTEND")) << "an event ends where it starts";
        EXPECT_FALSE(line.startsWith("ATTENDEE")) << "an id cannot add a property";
    }

    Component calendar = parse(text);
    ASSERT_NE(calendar, nullptr);
    ASSERT_EQ(icalcomponent_isa(calendar.get()), ICAL_VCALENDAR_COMPONENT);
    EXPECT_EQ(icalcomponent_count_errors(calendar.get()), 0);
    ASSERT_EQ(icalcomponent_count_components(calendar.get(), ICAL_VEVENT_COMPONENT), 2);

    icalcomponent* event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
    EXPECT_STREQ(icalcomponent_get_uid(event), "first@theBrambleworx");
    EXPECT_EQ(QString::fromUtf8(icalcomponent_get_summary(event)), "Brambleworx (task): Milk, eggs");
    // The parser unfolds and unescapes the text, so the value read back is the note with its CRLF
    // turned into LF. This shows the folding of the 80-character run and the multi-octet
    // characters survives the round trip.
    EXPECT_EQ(QString::fromUtf8(icalcomponent_get_description(event)), QString(longNote).replace("\r\n", "\n"));
    const icaltimetype start = icalcomponent_get_dtstart(event);
    EXPECT_TRUE(icaltime_is_utc(start));
    EXPECT_EQ(icaltime_as_timet(start), QDateTime(QDate(2024, 5, 1), QTime(13, 45), Qt::UTC).toSecsSinceEpoch());
    EXPECT_EQ(icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY), nullptr);

    event = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT);
    // The id that contains a CRLF and a property line must not come back as an ATTENDEE property
    // of the event.
    EXPECT_EQ(icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY), nullptr);
    EXPECT_EQ(QString::fromUtf8(icalcomponent_get_summary(event)), "Brambleworx (memo): quiet");

    // The same data gives the same text, UIDs included.
    EXPECT_EQ(completedAsIcs(tasks, {"A"}), text);
    // With no matching list, only the five header lines and END:VCALENDAR remain: 5 + 1 = 6.
    EXPECT_EQ(physicalLines(completedAsIcs(tasks, {"none"})).size(), 6);
}

} // namespace

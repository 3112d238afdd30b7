/*
 * Moves between a repeat rule's stored JSON and the settings the repeat sheet edits. Reading
 * tolerates bad members, normalises the end kind and count, and lets the first date override the
 * monthly weekday choices. repeatAtPhrases offers the wording choices; for monthly rules, the
 * phrase picked decides the pattern buildRepeatRuleJson writes through RecurrenceRule. The
 * end-date checks refuse an "until" before the first occurrence or before today, and give the
 * earliest end date worth suggesting.
 */
#include "presentation/repeat_rules.h"

#include "domain/iso_time.h"
#include "domain/local_time.h"
#include "domain/recurrence_rule.h"
#include "engine/bounded_json.h"
#include "engine/utf8_text.h"
#include "presentation/picker_values.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// Reads the members of an existing rule one by one; the first one of the wrong type ends the reading.
class RuleReader {
public:
    // Holds a reference to the parsed map, which must outlive the reader. The stop flag is shared
    // by every read made through it.
    explicit RuleReader(const Json& map)
        : m_map(map)
    {
    }

    // Calls use(value) for a present, non-null member of the expected type; false (and every later
    // read does nothing) for a member of another type.
    template <class Use>
    bool text(const char* key, Use use)
    {
        // A missing or null member is skipped without stopping; a member of the wrong type stops
        // this read and every later one.
        const Json* value = member(key);
        if (value && !value->is_string())
            m_stopped = true;
        else if (value && !m_stopped)
            use(engine::utf8Text(value->get_ref<const std::string&>()));
        return !m_stopped;
    }

    template <class Use>
    bool integer(const char* key, Use use)
    {
        const Json* value = member(key);
        // Only JSON integers pass: a number such as 3.0 counts as the wrong type and stops the
        // reading.
        if (value && !value->is_number_integer())
            m_stopped = true;
        else if (value && !m_stopped)
            use(value->get<qint64>());
        return !m_stopped;
    }

private:
    const Json* member(const char* key) const
    {
        if (m_stopped)
            return nullptr;
        const auto it = m_map.find(key);
        // A null member is treated the same as an absent one.
        return it == m_map.end() || it->is_null() ? nullptr : &*it;
    }

    const Json& m_map;
    bool m_stopped = false;
};

void readExisting(const QString& text, RepeatSettings& s)
{
    // Text that does not parse, or is not a JSON object, leaves every setting at its default.
    const std::optional<Json> map = engine::parseBoundedJsonText(text);
    if (!map || !map->is_object())
        return;
    RuleReader reader(*map);
    // Joined with && so that once a read fails, the later reads in the chain are not made. A
    // wrong-typed "frequency" leaves the end kind, count and until at their defaults.
    reader.text("frequency", [&](const QString& v) { s.frequency = v.toLower(); })
        && reader.text("duration", [&](const QString& v) { s.endKind = v.toLower(); })
        && reader.integer("count", [&](qint64 v) { s.count = v; }) && reader.text("until", [&](const QString& v) {
               const std::optional<QDateTime> until = parseIsoDateTime(v);
               // An until that does not parse clears the setting rather than keeping the default.
               s.until = until ? std::optional<QDateTime>(until->toUTC()) : std::nullopt;
           });
    // Values the choices cannot show keep their defaults.
    reader.integer("weekday", [&](qint64 v) {
        if (v >= 1 && v <= 7)
            s.weekday = int(v);
    }) && reader.integer("week", [&](qint64 v) {
        if (v >= 1 && v <= 5)
            s.weekOfMonth = int(v);
    });
}

} // namespace

RepeatSettings readRepeatSettings(const std::optional<QString>& existingJson, const std::optional<QDateTime>& firstDate)
{
    RepeatSettings s;
    // Absent or empty JSON gives the defaults.
    if (existingJson && !existingJson->isEmpty())
        readExisting(*existingJson, s);
    // A stored "once" end is shown as a count end, which the next step holds at 1 or more.
    if (s.endKind == QLatin1String("once"))
        s.endKind = QStringLiteral("count");
    if (s.count < 1)
        s.count = 1;
    // Called last, so a known first date overrides the weekday and week read from the JSON.
    syncMonthlyChoices(s, firstDate);
    return s;
}

void syncMonthlyChoices(RepeatSettings& settings, const std::optional<QDateTime>& firstDate)
{
    if (!firstDate)
        return;
    const QDate d = toLocal(*firstDate).date();
    settings.weekday = d.dayOfWeek();
    settings.weekOfMonth = RecurrenceRule::nthInMonth(d);
}

QString repeatTimeText(const QTime& time, const QLocale& locale)
{
    return locale.toString(time, QLocale::ShortFormat);
}

QStringList repeatAtPhrases(const RepeatSettings& settings, const std::optional<QDateTime>& firstDate, bool isAllDay,
                            const QString& timeText)
{
    // Without a first date the time shows as a dash placeholder.
    const QString t = firstDate ? timeText : QStringLiteral("\u2014:\u2014");
    // The suffix added to the weekly, monthly and annual phrases.
    const QString s = isAllDay ? QStringLiteral(", all day") : QStringLiteral(" at ") + t;
    const QDate d = firstDate ? toLocal(*firstDate).date() : QDate();
    const QString& f = settings.frequency;
    if (f == QLatin1String("daily"))
        return {isAllDay ? QStringLiteral("Every day, all day") : t + QStringLiteral(" every day")};
    if (f == QLatin1String("weekly"))
        return {QStringLiteral("Every ") + (firstDate ? shortWeekdayName(d.dayOfWeek()) : QStringLiteral("weekday"))
                + s};
    if (f == QLatin1String("monthly")) {
        if (firstDate) {
            // Two monthly phrases: day of month first, nth weekday second. buildRepeatRuleJson
            // chooses the day-of-month pattern only when the picked phrase starts with the day's
            // number.
            return {RecurrenceRule::ordinal(d.day()) + QStringLiteral(" of each month") + s,
                    RecurrenceRule::nthWord(RecurrenceRule::nthInMonth(d)) + QLatin1Char(' ')
                        + shortWeekdayName(d.dayOfWeek()) + QStringLiteral(" of the month") + s};
        }
        // Without a first date the nth-weekday phrase uses the weekday and week held in the
        // settings.
        return {QStringLiteral("Day N of each month") + s, RecurrenceRule::nthWord(settings.weekOfMonth)
                                                               + QLatin1Char(' ') + shortWeekdayName(settings.weekday)
                                                               + QStringLiteral(" of the month") + s};
    }
    if (f == QLatin1String("annual")) {
        const QString date = firstDate ? RecurrenceRule::ordinal(d.day()) + QLatin1Char(' ') + shortMonthName(d.month())
                                       : QStringLiteral("selected date");
        return {QStringLiteral("Every ") + date + s};
    }
    // An unknown frequency offers no phrases.
    return {};
}

QString buildRepeatRuleJson(const RepeatSettings& settings, const std::optional<QDateTime>& firstDate, bool isAllDay,
                            const std::optional<QString>& selectedPhrase)
{
    RecurrenceRule rule;
    rule.frequency = settings.frequency.toLower();
    rule.duration = settings.endKind;
    // The count goes into the rule only for a count end, and until only for an until end that has
    // a date.
    if (settings.endKind == QLatin1String("count"))
        rule.count = settings.count;
    if (settings.endKind == QLatin1String("until") && settings.until)
        rule.until = settings.until->toUTC();

    const QDate d = firstDate ? toLocal(*firstDate).date() : QDate();
    if (rule.frequency == QLatin1String("weekly")) {
        // For weekly rules a first date overrides the weekday in the settings.
        rule.weekday = firstDate ? d.dayOfWeek() : settings.weekday;
    } else if (rule.frequency == QLatin1String("monthly")) {
        // Without a first date or a picked phrase, a monthly rule is always written as the nth
        // weekday from the settings.
        if (firstDate && selectedPhrase && selectedPhrase->startsWith(QString::number(d.day()))) {
            rule.pattern = QStringLiteral("dayOfMonth");
            rule.day = d.day();
        } else {
            rule.pattern = QStringLiteral("nthWeekday");
            rule.week = settings.weekOfMonth;
            rule.weekday = settings.weekday;
        }
    } else if (rule.frequency == QLatin1String("annual") && firstDate) {
        rule.month = d.month();
        rule.day = d.day();
    }
    if (firstDate)
        rule.anchorLocal = toLocal(*firstDate);
    rule.isAllDay = isAllDay;
    return rule.toJson();
}

QDate earliestRepeatEndDate(const std::optional<QDateTime>& firstOccurrence, const QDate& today)
{
    if (!firstOccurrence)
        return today;
    QDate day = localDateOf(*firstOccurrence);
    // A first occurrence after its day's midnight makes the next day the earliest end. For
    // example, a first occurrence at 09:00 on the 10th gives the 11th, while one at midnight on
    // the 10th gives the 10th. The result is never before today.
    if (localMidnight(day) < *firstOccurrence)
        day = day.addDays(1);
    return std::max(day, today);
}

bool repeatEndKeepsFirstOccurrence(const QDateTime& until, const std::optional<QDateTime>& firstOccurrence,
                                   const QDate& today)
{
    // An until equal to the first occurrence still keeps it.
    if (firstOccurrence && until < *firstOccurrence)
        return false;
    // The end also must not fall before today's local midnight.
    return until >= localMidnight(today);
}

bool canAcceptRepeat(const RepeatSettings& settings, const std::optional<QDateTime>& firstOccurrence,
                     const QDate& today)
{
    // A count end needs at least 1, and an until end needs a date that passes the check. "forever"
    // is accepted, and any other end kind is refused.
    if (settings.endKind == QLatin1String("count"))
        return settings.count >= 1;
    if (settings.endKind == QLatin1String("until"))
        return settings.until && repeatEndKeepsFirstOccurrence(*settings.until, firstOccurrence, today);
    return settings.endKind == QLatin1String("forever");
}

std::optional<QDate> repeatEndsTooEarly(const std::optional<QString>& ruleJson,
                                        const std::optional<QDateTime>& deadline, const QDate& today)
{
    // No rule or no deadline: nothing to warn about.
    if (!ruleJson || !deadline)
        return std::nullopt;
    const std::optional<RecurrenceRule> rule = safeParseRecurrenceRule(*ruleJson);
    // A rule that does not parse, has no until, or ends late enough raises no warning.
    if (!rule || !rule->until || repeatEndKeepsFirstOccurrence(*rule->until, deadline, today))
        return std::nullopt;
    return earliestRepeatEndDate(deadline, today);
}

QString repeatEndsTooEarlyTitle()
{
    return QStringLiteral("Repeat ends too early");
}

QString repeatEndsTooEarlyText(const QDate& earliest)
{
    // The date is always written as yyyy-MM-dd, whatever the locale.
    return QStringLiteral("The repeat would end before its first occurrence, so nothing would repeat. "
                          "Choose an end date of %1 or later in the repeat settings, or another deadline.")
        .arg(earliest.toString(QStringLiteral("yyyy-MM-dd")));
}

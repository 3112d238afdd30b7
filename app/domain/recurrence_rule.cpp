/*
 * Reads and writes a repeat rule as JSON, expands it into occurrence times between two instants,
 * and renders it as readable text. fromJson parses bounded JSON and hands it to fromMap, which
 * reads each field through JsonFields with "Cannot read the repeat rule" as the error context;
 * toMap writes the fields back, and toJson and toString both start from it. Expansion goes through
 * Expander, which works out the frequency and its defaults from the local anchor once;
 * forEachRepeatDt then asks it again and again for the next occurrence after the previous one,
 * until the window end, the until instant, the count or the visitor stops it.
 * safeParseRecurrenceRule turns any thrown std::exception into nullopt.
 */
#include "domain/recurrence_rule.h"

#include "domain/friendly_text.h"
#include "domain/iso_time.h"
#include "domain/json_fields.h"
#include "domain/local_time.h"
#include "engine/bounded_json.h"
#include "engine/utf8_text.h"

#include <array>
#include <limits>

namespace {

using Json = nlohmann::ordered_json;

// Bounds the month-by-month search in next: 2400 months is 200 years, so a pattern that no month
// meets ends the search instead of running on without end.
constexpr int kMaxMonthSteps = 2400;

// Indexed by Qt's dayOfWeek minus one (1 is Monday, 7 is Sunday); the month table is indexed by
// month minus one.
const char* const kWeekdayShort[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kMonthShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString fromUtf8(const std::string& text)
{
    return engine::utf8Text(text);
}

using RuleFields = JsonFields<RecurrenceRuleError>;

// Reads an optional integer field and narrows it to int; a value outside int's range is passed to
// fields.fail with the key. An absent field gives nullopt.
std::optional<int> optionalInt(const RuleFields& fields, const char* key)
{
    const std::optional<qint64> value = fields.integer(key);
    if (value && (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()))
        fields.fail(key, "is out of range");
    return value ? std::optional<int>(int(*value)) : std::nullopt;
}

std::optional<QDateTime> optionalDateTime(const RuleFields& fields, const char* key)
{
    const std::optional<QString> text = fields.text(key);
    if (!text)
        return std::nullopt;
    std::optional<QDateTime> parsed = parseIsoDateTime(*text);
    if (!parsed)
        fields.fail(key, "is not a date: " + utf8(*text));
    return parsed;
}

// Lets a "31st" or "29th" rule land on the last day of shorter months: day 31 in February 2023
// gives 28, in February 2024 gives 29.
int clampDay(int year, int month, int day)
{
    return std::min(day, QDate(year, month, 1).daysInMonth());
}

// The day of the nth weekday w of a month, or 0 when the month has none.
int nthWeekdayOfMonth(int year, int month, int w, int n)
{
    const QDate first(year, month, 1);
    const int f = first.dayOfWeek();
    // The +7 keeps the modulo non-negative, and the qint64 keeps a large n from overflowing. March
    // 2025 starts on a Saturday (f = 6); its second Monday (w = 1, n = 2) is 1 + ((1 - 6 + 7) % 7)
    // + 7 = 10. A fifth weekday that the month lacks goes past daysInMonth and gives 0.
    const qint64 day = 1 + ((w - f + 7) % 7) + qint64(n - 1) * 7;
    if (day < 1 || day > first.daysInMonth())
        return 0;
    return int(day);
}

// Advances in place, wrapping December to January of the next year.
void nextMonth(int& year, int& month)
{
    if (++month > 12) {
        month = 1;
        ++year;
    }
}

// True only when the text parses as a non-empty JSON array; empty, unparseable or non-array text
// gives false.
bool hasExceptions(const QString& exceptionsJson)
{
    if (exceptionsJson.isEmpty())
        return false;
    const std::optional<Json> value = engine::parseBoundedJsonText(exceptionsJson);
    return value && value->is_array() && !value->empty();
}

// Strings come out without quotes; any other value as its compact JSON dump, so a number shows as
// 3 and a boolean as true.
QString genericText(const Json& value)
{
    if (value.is_string())
        return fromUtf8(value.get<std::string>());
    return fromUtf8(value.dump());
}

} // namespace

// Frequency and duration are always written, the optional fields only when set. Until is written
// as UTC ISO text and the anchor as local ISO text, the forms fromMap reads back. The ordered JSON
// keeps this insertion order, which toString lists.
Json RecurrenceRule::toMap() const
{
    Json map = Json::object();
    map["frequency"] = utf8(frequency);
    if (pattern)
        map["pattern"] = utf8(*pattern);
    if (week)
        map["week"] = *week;
    if (weekday)
        map["weekday"] = *weekday;
    if (day)
        map["day"] = *day;
    if (month)
        map["month"] = *month;
    map["duration"] = utf8(duration);
    if (count)
        map["count"] = *count;
    if (until)
        map["until"] = utf8(isoUtcText(*until));
    if (anchorLocal)
        map["anchorLocal"] = utf8(isoLocalText(*anchorLocal));
    if (isAllDay)
        map["allDay"] = *isAllDay;
    return map;
}

QString RecurrenceRule::toJson() const
{
    return fromUtf8(toMap().dump());
}

QString RecurrenceRule::toString() const
{
    QStringList parts;
    const Json map = toMap();
    for (auto it = map.begin(); it != map.end(); ++it)
        parts << fromUtf8(it.key()) + QStringLiteral(": ") + genericText(it.value());
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// Duration is lowercased, a count below 1 is raised to 1, until is turned to UTC and the anchor to
// the app's local zone, so later comparisons and anchor dates need no further conversion.
RecurrenceRule RecurrenceRule::fromMap(const Json& map)
{
    const RuleFields fields(map, "Cannot read the repeat rule");
    RecurrenceRule rule;
    rule.frequency = fields.requiredText("frequency");
    rule.pattern = fields.text("pattern");
    rule.week = optionalInt(fields, "week");
    rule.weekday = optionalInt(fields, "weekday");
    rule.day = optionalInt(fields, "day");
    rule.month = optionalInt(fields, "month");
    rule.duration = fields.requiredText("duration").toLower();
    rule.count = fields.integer("count");
    if (rule.count && *rule.count < 1)
        rule.count = 1;
    rule.until = optionalDateTime(fields, "until");
    if (rule.until)
        rule.until = rule.until->toUTC();
    rule.anchorLocal = optionalDateTime(fields, "anchorLocal");
    if (rule.anchorLocal)
        rule.anchorLocal = toLocal(*rule.anchorLocal);
    rule.isAllDay = fields.boolean("allDay");
    return rule;
}

// A parse failure throws RecurrenceRuleError with the parser's reason appended after "because".
RecurrenceRule RecurrenceRule::fromJson(const QString& text)
{
    QString why;
    const std::optional<Json> map = engine::parseBoundedJsonText(text, &why);
    if (!map)
        throw RecurrenceRuleError("Cannot read the repeat rule because " + why.toStdString());
    return fromMap(*map);
}

// Only fields set in changes replace the copy's; an anchor that is not valid is ignored.
// Frequency, duration, count and until are never changed here.
RecurrenceRule RecurrenceRule::copyWith(const RecurrenceRuleChanges& changes) const
{
    RecurrenceRule copy = *this;
    if (changes.anchorLocal && changes.anchorLocal->isValid())
        copy.anchorLocal = toLocal(*changes.anchorLocal);
    if (changes.day)
        copy.day = changes.day;
    if (changes.isAllDay)
        copy.isAllDay = changes.isAllDay;
    if (changes.month)
        copy.month = changes.month;
    if (changes.pattern)
        copy.pattern = changes.pattern;
    if (changes.week)
        copy.week = changes.week;
    if (changes.weekday)
        copy.weekday = changes.weekday;
    return copy;
}

// Absent fields pass. Week and day have only a lower bound here; a day above a month's length is
// clamped later by clampDay. Expander and taskRecurrenceRuleToHR both refuse a rule this reports.
bool RecurrenceRule::hasFieldOutOfRange() const
{
    return (week && *week < 1) || (weekday && (*weekday < 1 || *weekday > 7)) || (day && *day < 1)
           || (month && (*month < 1 || *month > 12));
}

namespace {

// Unknown is the default and stays when the rule has no valid anchor, has a field out of range, or
// names a frequency other than the four recognised ones; canProduce is then false.
enum class Frequency { Daily, Weekly, MonthlyDayOfMonth, MonthlyNthWeekday, Annual, Unknown };

// One rule's arithmetic with everything that does not change between steps worked out once.
// Expanding a window asks for the same local date twice in a row (a daily step first tries the
// previous occurrence's own date), so the last local times made are remembered.
class Expander {
public:
    // m_rule is held by reference, so the rule must outlive the expander. The time of day keeps
    // only hour and minute, so the anchor's seconds are dropped from every occurrence. Each
    // missing field defaults from the anchor: a weekly rule without weekday repeats on the
    // anchor's weekday.
    explicit Expander(const RecurrenceRule& rule)
        : m_rule(rule)
    {
        if (!rule.anchorLocal || !rule.anchorLocal->isValid() || rule.hasFieldOutOfRange())
            return;
        const QDateTime anchor = toLocal(*rule.anchorLocal);
        m_anchorDate = anchor.date();
        m_timeOfDay = QTime(anchor.time().hour(), anchor.time().minute());
        const QString& f = rule.frequency;
        if (f == QLatin1String("daily")) {
            m_frequency = Frequency::Daily;
        } else if (f == QLatin1String("weekly")) {
            m_frequency = Frequency::Weekly;
            m_weekday = rule.weekday.value_or(m_anchorDate.dayOfWeek());
        } else if (f == QLatin1String("monthly")) {
            // The pattern is compared case-insensitively; anything other than nthweekday, an
            // absent pattern included, means day of month.
            if (rule.pattern.value_or(QStringLiteral("dayOfMonth")).toLower() == QLatin1String("nthweekday")) {
                m_frequency = Frequency::MonthlyNthWeekday;
                // An anchor on the 15th with no week gives week 3 through nthInMonth.
                m_week = rule.week.value_or(RecurrenceRule::nthInMonth(m_anchorDate));
                m_weekday = rule.weekday.value_or(m_anchorDate.dayOfWeek());
            } else {
                m_frequency = Frequency::MonthlyDayOfMonth;
                m_day = rule.day.value_or(m_anchorDate.day());
            }
        } else if (f == QLatin1String("annual")) {
            m_frequency = Frequency::Annual;
            m_month = rule.month.value_or(m_anchorDate.month());
            m_day = rule.day.value_or(m_anchorDate.day());
        }
        if (rule.until)
            m_untilMs = rule.until->toMSecsSinceEpoch();
    }

    bool canProduce() const { return m_frequency != Frequency::Unknown; }

    // The next occurrence strictly after t, whose local date in the app zone is tDate.
    std::optional<QDateTime> next(const QDateTime& t, const QDate& tDate)
    {
        if (!canProduce() || !t.isValid())
            return std::nullopt;
        const qint64 afterMs = t.toMSecsSinceEpoch();
        const auto isAfterT = [afterMs](const QDateTime& c) { return c.toMSecsSinceEpoch() > afterMs; };

        std::optional<QDateTime> candidate;
        switch (m_frequency) {
        case Frequency::Daily: {
            const QDateTime c = at(tDate);
            // The same local date is tried first because its time may still be ahead of t: with
            // the rule at 09:00, t at 08:00 gives today 09:00, t at 10:00 gives tomorrow 09:00.
            candidate = isAfterT(c) ? c : at(tDate.addDays(1));
            break;
        }
        case Frequency::Weekly: {
            // Days forward to the target weekday, 0 to 6: a Wednesday rule (3) from a Friday (5)
            // gives ((3 - 5) % 7 + 7) % 7 = 5. On the target day itself, a time already passed
            // moves a full week on.
            int k = ((m_weekday - tDate.dayOfWeek()) % 7 + 7) % 7;
            if (k == 0 && !isAfterT(at(tDate)))
                k = 7;
            candidate = at(tDate.addDays(k));
            break;
        }
        case Frequency::MonthlyDayOfMonth: {
            int year = tDate.year();
            int mon = tDate.month();
            // Starts at t's own month, since its clamped day may still be ahead of t, then walks
            // forward one month at a time.
            for (int i = 0; i < kMaxMonthSteps && !candidate; ++i) {
                const QDateTime c = at(QDate(year, mon, clampDay(year, mon, m_day)));
                if (isAfterT(c))
                    candidate = c;
                else
                    nextMonth(year, mon);
            }
            if (!candidate)
                candidate = at(QDate(year, mon, clampDay(year, mon, m_day)));
            break;
        }
        case Frequency::MonthlyNthWeekday: {
            int year = tDate.year();
            int mon = tDate.month();
            // Months without the nth weekday, such as a fifth Friday, are skipped.
            for (int i = 0; i < kMaxMonthSteps && !candidate; ++i) {
                if (const int d = nthWeekdayOfMonth(year, mon, m_weekday, m_week)) {
                    const QDateTime c = at(QDate(year, mon, d));
                    if (isAfterT(c))
                        candidate = c;
                }
                if (!candidate)
                    nextMonth(year, mon);
            }
            // When the search runs out, the month reached gives its nth weekday, or its 28th when
            // it has none; the until and count checks below still apply.
            if (!candidate) {
                const int d = nthWeekdayOfMonth(year, mon, m_weekday, m_week);
                candidate = at(QDate(year, mon, d ? d : 28));
            }
            break;
        }
        case Frequency::Annual: {
            const int year = tDate.year();
            // This year's clamped date, else next year's: a February 29 rule gives February 28 in
            // 2025.
            const QDateTime c = at(QDate(year, m_month, clampDay(year, m_month, m_day)));
            candidate = isAfterT(c) ? c : at(QDate(year + 1, m_month, clampDay(year + 1, m_month, m_day)));
            break;
        }
        case Frequency::Unknown:
            return std::nullopt;
        }
        if (!candidate || !candidate->isValid())
            return std::nullopt;
        // Until is inclusive: a candidate exactly at until is kept.
        if (m_untilMs && candidate->toMSecsSinceEpoch() > *m_untilMs)
            return std::nullopt;
        // periodIndex 0 is the anchor's own period, so a count of 3 allows periods 0, 1 and 2. A
        // weekly rule anchored on a Monday with count 2 keeps the following Monday (index 1) and
        // stops before the one after (index 2).
        if (m_rule.count && periodIndex(candidate->date()) >= *m_rule.count)
            return std::nullopt;
        return candidate;
    }

private:
    // The count counts periods from the anchor, not produced items; calendar dates, so daylight
    // saving does not disturb it.
    qint64 periodIndex(const QDate& date) const
    {
        switch (m_frequency) {
        case Frequency::Daily:
            return m_anchorDate.daysTo(date);
        case Frequency::Weekly:
            return m_anchorDate.daysTo(date) / 7;
        case Frequency::MonthlyDayOfMonth:
        case Frequency::MonthlyNthWeekday:
            // Whole calendar months between the two dates: anchor November 2024, date February
            // 2025 gives 1 * 12 + 2 - 11 = 3.
            return qint64(date.year() - m_anchorDate.year()) * 12 + date.month() - m_anchorDate.month();
        case Frequency::Annual:
            return date.year() - m_anchorDate.year();
        case Frequency::Unknown:
            break;
        }
        return 0;
    }

    // Looks through both memo slots first; a new date is built with localDateTime and overwrites
    // the slot m_memoNext points at, so the two most recent dates are always the ones kept.
    QDateTime at(const QDate& date)
    {
        for (const auto& [memoDate, memoTime] : m_memo) {
            if (memoDate == date)
                return memoTime;
        }
        QDateTime result = localDateTime(date, m_timeOfDay);
        m_memo[m_memoNext] = {date, result};
        m_memoNext = (m_memoNext + 1) % m_memo.size();
        return result;
    }

    const RecurrenceRule& m_rule;
    Frequency m_frequency = Frequency::Unknown;
    QDate m_anchorDate;
    QTime m_timeOfDay;
    int m_week = 1;
    int m_weekday = 1;
    int m_day = 1;
    int m_month = 1;
    std::optional<qint64> m_untilMs;
    std::array<std::pair<QDate, QDateTime>, 2> m_memo;
    // Index of the memo slot the next new date overwrites, cycling 0, 1, 0.
    std::size_t m_memoNext = 0;
};

} // namespace

// The visitor always returns true, so only the window end and the rule's own limits stop the
// collection.
QList<QDateTime> RecurrenceRule::getRepeatDts(const QDateTime& from, const QDateTime& to) const
{
    QList<QDateTime> result;
    forEachRepeatDt(from, to, [&result](const QDateTime& t) {
        result.append(t);
        return true;
    });
    return result;
}

// Nothing is visited for a rule the expander cannot use or for an invalid bound; from is exclusive
// and to inclusive.
void RecurrenceRule::forEachRepeatDt(const QDateTime& from, const QDateTime& to,
                                     const std::function<bool(const QDateTime&)>& visit) const
{
    Expander expander(*this);
    if (!expander.canProduce() || !from.isValid() || !to.isValid())
        return;
    const qint64 toMs = to.toMSecsSinceEpoch();
    // Every occurrence is made in the app zone, so its own date is its local date.
    std::optional<QDateTime> next = expander.next(from, localDateOf(from));
    while (next) {
        const qint64 ms = next->toMSecsSinceEpoch();
        // An occurrence exactly at to is visited; a visitor returning false stops the walk before
        // the next step is computed.
        if (ms > toMs || !visit(*next))
            break;
        std::optional<QDateTime> following = expander.next(*next, next->date());
        // A wall-clock time that normalises onto itself must not loop.
        if (following && following->toMSecsSinceEpoch() <= ms)
            break;
        next = std::move(following);
    }
}

// The rule needs a valid anchor, and a field out of range gives empty text, which also keeps the
// weekday and month table lookups below within their bounds. Example, not brief: weekly, weekday
// 3, 09:30, duration "count", count 2 gives "Every Wed at 09:30, 2 times, starting" and the
// friendly anchor day. Brief text leaves out the duration and the start, but still notes
// exceptions.
QString RecurrenceRule::taskRecurrenceRuleToHR(const QString& exceptionsJson, bool brief) const
{
    if (!anchorLocal || !anchorLocal->isValid())
        return QStringLiteral("Invalid rule: no anchor");
    if (hasFieldOutOfRange())
        return QString();
    const QDateTime anchor = toLocal(*anchorLocal);

    QString text;
    if (frequency == QLatin1String("daily")) {
        text = QStringLiteral("Every day");
    } else if (frequency == QLatin1String("weekly")) {
        const int w = weekday.value_or(anchor.date().dayOfWeek());
        text = QStringLiteral("Every ") + QLatin1String(kWeekdayShort[w - 1]);
    } else if (frequency == QLatin1String("monthly")) {
        // Compared exactly here, unlike the expander; a monthly rule without its matching day, or
        // week and weekday, is shown only as "Every month".
        if (pattern == QLatin1String("dayOfMonth") && day)
            text = QStringLiteral("Every month on the ") + ordinal(*day);
        else if (pattern == QLatin1String("nthWeekday") && week && weekday)
            text = QStringLiteral("Every month on the ") + nthWord(*week) + QLatin1Char(' ')
                   + QLatin1String(kWeekdayShort[*weekday - 1]);
        else
            text = QStringLiteral("Every month");
    } else if (frequency == QLatin1String("annual")) {
        if (month && day)
            text = QStringLiteral("Every ") + QLatin1String(kMonthShort[*month - 1]) + QLatin1Char(' ')
                   + QString::number(*day);
        else
            text = QStringLiteral("Every year");
    } else {
        text = QStringLiteral("Repeats");
    }

    // All-day rules show no time; otherwise the anchor's hour and minute, zero-padded.
    if (isAllDay.value_or(false))
        text += QStringLiteral(" all day");
    else
        text += QStringLiteral(" at ") + formatTime(anchor.time().hour(), anchor.time().minute());

    if (!brief) {
        if (duration == QLatin1String("once")) {
            text += QStringLiteral(", 1 time");
        } else if (duration == QLatin1String("count") && count) {
            text += QStringLiteral(", ") + QString::number(*count)
                    + (*count == 1 ? QStringLiteral(" time") : QStringLiteral(" times"));
        } else if (duration == QLatin1String("until") && until) {
            // The until instant is shown as its local day, as year-month-day with two-digit month
            // and day.
            const QDate d = localDateOf(*until);
            text += QStringLiteral(", until %1-%2-%3")
                        .arg(d.year())
                        .arg(d.month(), 2, 10, QLatin1Char('0'))
                        .arg(d.day(), 2, 10, QLatin1Char('0'));
        } else if (duration == QLatin1String("forever")) {
            text += QStringLiteral(", until cancelled");
        }
        text += QStringLiteral(", starting ") + formatFriendlyDateTimeDay(anchor);
    }
    if (hasExceptions(exceptionsJson))
        text += QStringLiteral(" (with exceptions)");
    return text;
}

// Days 1 to 7 give 1, 8 to 14 give 2, and 29 to 31 give 5.
int RecurrenceRule::nthInMonth(const QDate& date)
{
    return (date.day() - 1) / 7 + 1;
}

// Numbers past five get "th" appended to the digits: 6 gives "6th".
QString RecurrenceRule::nthWord(int n)
{
    switch (n) {
    case 1:
        return QStringLiteral("first");
    case 2:
        return QStringLiteral("second");
    case 3:
        return QStringLiteral("third");
    case 4:
        return QStringLiteral("fourth");
    case 5:
        return QStringLiteral("fifth");
    default:
        return QString::number(n) + QStringLiteral("th");
    }
}

// Endings 11 to 13 take "th" (112 gives "112th"); otherwise the last digit chooses: 21 gives
// "21st", 22 "22nd". The added 100 and 10 keep negative input's digits non-negative, so -1 gives
// "-1st".
QString RecurrenceRule::ordinal(int n)
{
    const int lastTwo = ((n % 100) + 100) % 100;
    if (lastTwo >= 11 && lastTwo <= 13)
        return QString::number(n) + QStringLiteral("th");
    switch (((n % 10) + 10) % 10) {
    case 1:
        return QString::number(n) + QStringLiteral("st");
    case 2:
        return QString::number(n) + QStringLiteral("nd");
    case 3:
        return QString::number(n) + QStringLiteral("rd");
    default:
        return QString::number(n) + QStringLiteral("th");
    }
}

// Both parts zero-padded to two digits: 7 and 5 give "07:05".
QString RecurrenceRule::formatTime(int hour, int minute)
{
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

// Empty text gives nullopt without parsing; any std::exception thrown while parsing or reading the
// fields also gives nullopt.
std::optional<RecurrenceRule> safeParseRecurrenceRule(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    try {
        return RecurrenceRule::fromJson(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

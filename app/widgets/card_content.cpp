#include "widgets/card_content.h"

#include "domain/alert_offsets.h"
#include "domain/clock.h"
#include "domain/friendly_text.h"
#include "domain/local_time.h"
#include "domain/start_time.h"
#include "domain/urgency.h"

#include <QtNumeric>

namespace {

// At exactly its start an item counts as started while its level is still 10, which has no period.
constexpr int kJustStartedPeriodMs = 2000;
// The period given to cards that have not started; they do not throb, so it only fills the field.
constexpr int kRestingPeriodMs = 800;

bool sameLocalDay(const QDateTime& a, const QDateTime& b)
{
    // Compares local calendar dates, not spans: 23:30 and 00:10 the next morning are different
    // days although only 40 minutes apart.
    return localDateOf(a) == localDateOf(b);
}

// A time of day when it falls on the header's day, else the friendly date and time.
QString when(const QDateTime& t, const std::optional<QDateTime>& headerDay)
{
    // Without a header day, the full friendly date and time is always used.
    if (headerDay && sameLocalDay(t, *headerDay))
        return formatFriendlyDateTimeTime(t);
    return formatFriendlyDateTime(t);
}

QString iconAssetFor(const Occurrence& entry)
{
    const bool task = entry.type() == ItemKind::Task;
    // Kind and series membership together pick one of four icon paths; any series member gets the
    // sequence variant.
    if (entry.seriesId())
        return task ? QStringLiteral(":/assets/icon/list-icon-todo-sequence-member.png")
                    : QStringLiteral(":/assets/icon/list-icon-appointment-sequence-member.png");
    return task ? QStringLiteral(":/assets/icon/list-icon-todo.png")
                : QStringLiteral(":/assets/icon/list-icon-appointment.png");
}

// Every alarm lies in the past: none of them can still sound. An offset that puts its alarm out of
// range counts as no alarm.
bool allAlarmsPast(const Occurrence& entry, qint64 nowSecs)
{
    const std::optional<QDateTime> deadline = usableDeadline(entry.deadlineUtc);
    // Without a usable deadline there is no start to count back from, so the bell keeps its
    // colour.
    if (!deadline)
        return false;
    // Alarms count back from the start, not the deadline: deadline 17:00, two hours to complete
    // and a 15-minute offset give an alarm at 14:45.
    const qint64 start = deadline->toSecsSinceEpoch() - usableTimeToComplete(deadline, entry.timeToComplete(), false);
    bool anyAlarm = false;
    for (const OptionalDuration& offset : deserializeOffsets(entry.alertOffsets())) {
        qint64 alarm = 0;
        // qSubOverflow returns true when the subtraction overflows; such an offset, like an empty
        // one, is skipped.
        if (!offset || qSubOverflow(start, qint64(offset->count()), &alarm))
            continue;
        // An alarm still ahead, or due this very second, can still sound.
        if (alarm >= nowSecs)
            return false;
        anyAlarm = true;
    }
    // Offsets that are all empty or all overflowing leave anyAlarm false, so the bell stays
    // coloured.
    return anyAlarm;
}

QString joinedOffsets(const std::optional<QString>& text)
{
    QStringList parts;
    for (const OptionalDuration& offset : deserializeOffsets(text))
        parts << formatFriendlyDuration(offset);
    return parts.join(QStringLiteral(", "));
}

QString singleLine(QString text)
{
    // Titles are drawn on one line; a pasted line break must not cut them.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

QColor urgencyColour(int level)
{
    // Every negative level is red here; the switch handles 0 upwards, and 10 or more falls to the
    // default red.
    if (level < 0)
        return QColor(CardColors::red);
    switch (level) {
    case 0:
        return QColor(CardColors::grey);
    case 1:
        return QColor(CardColors::lightBlue100);
    case 2:
        return QColor(CardColors::lightBlue);
    case 3:
        return QColor(CardColors::teal);
    case 4:
        return QColor(CardColors::green);
    case 5:
        return QColor(CardColors::lightGreen);
    case 6:
        return QColor(CardColors::amber);
    case 7:
    case 9:
        return QColor(CardColors::orange);
    case 8:
        return QColor(CardColors::deepOrange);
    default:
        return QColor(CardColors::red);
    }
}

int throbPeriodMs(int level)
{
    static constexpr int periods[] = {2000, 1000, 800, 700, 600, 500, 400, 300, 200, 100};
    // Level -3 takes periods[2], 800 ms; the further below zero, the faster the pulse.
    if (level <= -1 && level >= -10)
        return periods[-level - 1];
    // Levels below -10 keep the fastest period, 100 ms.
    if (level < -10)
        return periods[9];
    return kJustStartedPeriodMs;
}

QColor bucketColour(qint64 importance, bool done)
{
    // Done wins over importance.
    if (done)
        return QColor(CardColors::greyShade600);
    switch (importance) {
    case 4:
        return QColor(CardColors::red);
    case 3:
        return QColor(CardColors::orange);
    case 2:
        return QColor(CardColors::blue);
    case 1:
        return QColor(CardColors::green);
    default:
        return QColor(CardColors::grey);
    }
}

QString todoSubtitle(const Occurrence& entry, const std::optional<QDateTime>& headerDay)
{
    const std::optional<QDateTime> usable = usableDeadline(entry.deadlineUtc);
    if (!usable)
        return QString();
    const QDateTime deadline = toLocal(*usable);
    const bool task = entry.type() == ItemKind::Task;
    // An all-day deadline drops the time: only the day is named, and not even that under its own
    // day's header.
    if (entry.isAllDay()) {
        if (headerDay && sameLocalDay(deadline, *headerDay))
            return QStringLiteral("All day.");
        return QStringLiteral("All day ") + formatFriendlyDateTimeDay(deadline) + QLatin1Char('.');
    }
    // Appointments state only when they are.
    if (!task)
        return when(deadline, headerDay) + QLatin1Char('.');
    const qint64 timeToComplete = usableTimeToComplete(usable, entry.timeToComplete(), false);
    // Deadline 17:00 with 7200 seconds to complete starts at 15:00; on the same day the end shows
    // as the time alone: "Start 15:00 to complete by 17:00."
    if (timeToComplete > 0) {
        const QDateTime start = deadline.addSecs(-timeToComplete);
        const QString by =
            sameLocalDay(start, deadline) ? formatFriendlyDateTimeTime(deadline) : when(deadline, headerDay);
        return QStringLiteral("Start ") + when(start, headerDay) + QStringLiteral(" to complete by ") + by
               + QLatin1Char('.');
    }
    return QStringLiteral("Complete by ") + when(deadline, headerDay) + QLatin1Char('.');
}

QString noteSuffix(const QString& note)
{
    // A note of only whitespace adds nothing.
    if (note.trimmed().isEmpty())
        return QString();
    return QStringLiteral("  [") + notePreview(note) + QLatin1Char(']');
}

TodoCardContent todoCardContent(const Occurrence& entry, const std::optional<QDateTime>& headerDay, bool done,
                                bool adminMode, const QString& ruleText, const QString& adminSeriesText)
{
    // One reading serves both the urgency level and the bell check, so they judge the same moment.
    const qint64 nowSecs = Clock::nowSecs();
    const bool task = entry.type() == ItemKind::Task;
    TodoCardContent content;

    const QString subtitle = todoSubtitle(entry, headerDay);
    if (!subtitle.isEmpty())
        content.lines << subtitle;
    if (adminMode) {
        const std::optional<QDateTime> deadline = fromDbToLocal(usableDeadline(entry.deadlineUtc));
        content.lines << QStringLiteral("Deadline: ")
                             + (deadline ? formatFriendlyDateTime(*deadline) : QStringLiteral("No deadline"));
        content.lines << QStringLiteral("Time to complete: ")
                             + formatFriendlyDuration(Duration(entry.timeToComplete()));
        content.lines << QStringLiteral("Alerts: ") + joinedOffsets(entry.alertOffsets());
    }
    // The card grows when it has any line under the title, and the icon grows with it.
    content.tall = !subtitle.isEmpty() || adminMode;
    content.iconSize = content.tall ? 48 : 28;

    std::optional<qint64> secsToStart;
    // secsToStart is set only with a usable deadline; without one the level comes from
    // computeSecsToStartAt given no deadline.
    if (usableDeadline(entry.deadlineUtc))
        secsToStart = computeSecsToStartAt(entry.deadlineUtc, entry.timeToComplete(), entry.isAllDay(), nowSecs);
    const int level = urgencyLevelForSecsToStart(
        secsToStart.value_or(computeSecsToStartAt(std::nullopt, entry.timeToComplete(), entry.isAllDay(), nowSecs)));
    // Only an item with a deadline whose start has come counts as started.
    const bool started = secsToStart && *secsToStart <= 0;
    // Done cards are grey whatever their urgency.
    content.colour = done ? QColor(CardColors::greyShade600) : urgencyColour(level);
    content.iconAsset = iconAssetFor(entry);
    content.throbbing = started && !done;
    // The urgency-based period applies only once started; before that the resting period stands.
    content.throbPeriodMs = started ? throbPeriodMs(level) : kRestingPeriodMs;

    // An empty title gets a placeholder by kind; any other is flattened to one line.
    content.title = entry.title().isEmpty()
                        ? (task ? QStringLiteral("(Untitled task)") : QStringLiteral("(Untitled appointment)"))
                        : singleLine(entry.title());
    content.noteSuffix = noteSuffix(entry.note());

    if (entry.seriesId()) {
        content.ruleLine = ruleText;
        if (adminMode) {
            // A virtual member shows only its series id; a stored one also shows its rule with
            // exclusions.
            if (entry.isVirtual)
                content.adminSeriesLine =
                    QStringLiteral("Series (virtual): id: ") + *entry.seriesId() + QLatin1Char('.');
            else
                content.adminSeriesLine = QStringLiteral("Series: id: ") + *entry.seriesId() + QStringLiteral(" rule: ")
                                          + adminSeriesText + QLatin1Char('.');
        }
    }

    // The bell shows whenever alert offsets are stored at all; it greys when the item is done or
    // no alarm can still sound.
    content.hasBell = entry.alertOffsets().has_value();
    if (content.hasBell)
        content.bellColour = done || allAlarmsPast(entry, nowSecs) ? QColor(CardColors::greyShade400) : content.colour;
    return content;
}

PlainCardContent bucketCardContent(const Occurrence& entry, bool done)
{
    PlainCardContent content;
    content.title = entry.title().isEmpty() ? QStringLiteral("(Untitled bucket)") : singleLine(entry.title());
    content.noteSuffix = noteSuffix(entry.note());
    content.iconColour = bucketColour(entry.importance(), done);
    // The completed line appears only for done items whose completion time is known.
    if (done && entry.dateTimeCompleted())
        content.completedLine =
            QStringLiteral("Completed: ") + formatFriendlyDateTime(toLocal(*entry.dateTimeCompleted()));
    return content;
}

PlainCardContent memoCardContent(const Occurrence& entry)
{
    PlainCardContent content;
    content.title = entry.title().isEmpty() ? QStringLiteral("(Untitled Memo)") : singleLine(entry.title());
    content.noteSuffix = noteSuffix(entry.note());
    content.bold = entry.titleBold();
    return content;
}

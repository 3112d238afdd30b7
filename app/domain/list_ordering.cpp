/*
 * Orders a list's open entries and lays the to-do list out in day groups for the list view.
 * sortOccurrencesForListType drops completed entries and keeps the kinds the list type shows. It
 * then sorts them with stableSortedBy, which sorts (key, index) pairs and moves the entries into
 * place along permutation cycles. groupTodosByStartDate walks that sorted to-do order once and
 * emits a DayHeader whenever the label changes. Before each dated header it adds a GapMarker from
 * clearDays for the empty days since the previous dated header.
 */
#include "domain/list_ordering.h"

#include "domain/clock.h"
#include "domain/friendly_text.h"
#include "domain/local_time.h"
#include "domain/start_time.h"
#include "domain/timezone_utils.h"

#include <QLocale>

#include <algorithm>
#include <functional>

namespace {

// Up to this many empty days are shown as one chip per day; more become a single "N clear days"
// label.
constexpr int kMaxGapChips = 6;

template <class Key, class Before = std::less<>>
std::vector<Occurrence> stableSortedBy(std::vector<Occurrence> entries, Key key, Before before = {})
{
    using KeyType = decltype(key(entries.front()));
    std::vector<std::pair<KeyType, std::size_t>> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        keys.emplace_back(key(entries[i]), i);
    // Equal keys keep their order: the index breaks the tie.
    std::sort(keys.begin(), keys.end(), [&before](const auto& a, const auto& b) {
        if (before(a.first, b.first))
            return true;
        if (before(b.first, a.first))
            return false;
        return a.second < b.second;
    });
    // The entries are put in order where they are, cycle by cycle: a long list is not held twice.
    std::vector<bool> placed(entries.size(), false);
    // keys[j].second is the old index of the entry that belongs at j. Example: old [A, B, C] with
    // sorted indices [2, 0, 1]: position 0 takes C from 2, position 2 takes B from 1, and position
    // 1 takes the saved A, giving [C, A, B].
    for (std::size_t start = 0; start < entries.size(); ++start) {
        // A position filled by an earlier cycle, or whose entry is already in place, needs no
        // move.
        if (placed[start] || keys[start].second == start) {
            placed[start] = true;
            continue;
        }
        // The cycle's first entry is held aside because its slot is overwritten first and it
        // closes the cycle.
        Occurrence first = std::move(entries[start]);
        std::size_t to = start;
        while (true) {
            placed[to] = true;
            const std::size_t from = keys[to].second;
            if (from == start) {
                entries[to] = std::move(first);
                break;
            }
            entries[to] = std::move(entries[from]);
            to = from;
        }
    }
    return entries;
}

std::vector<Occurrence> keepIf(std::vector<Occurrence> entries, auto predicate)
{
    entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const Occurrence& o) { return !predicate(o); }),
                  entries.end());
    return entries;
}

QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

std::optional<GapMarker> clearDays(const QDate& previousDay, const QDate& start, const QDate& today)
{
    // Example with today March 9: previous day March 10 and start March 14 give March 11 to 13,
    // three chips. A start of March 11 gives to < from and no marker.
    QDate from = previousDay.addDays(1);
    if (from < today)
        from = today; // past days never count as clear
    const QDate to = start.addDays(-1);
    if (to < from)
        return std::nullopt;
    const qint64 empty = from.daysTo(to) + 1; // calendar dates: daylight saving cannot shift it
    GapMarker marker;
    // Seven or more empty days give the label alone with no dates; six or fewer give one date
    // each.
    if (empty > kMaxGapChips) {
        marker.label = QStringLiteral("%1 clear days").arg(empty);
    } else {
        for (QDate d = from; d <= to; d = d.addDays(1))
            marker.days.append(d);
    }
    return marker;
}

} // namespace

std::vector<Occurrence> sortOccurrencesForListType(const ListKind& listType, std::vector<Occurrence> entries)
{
    entries = keepIf(std::move(entries), [](const Occurrence& o) { return !o.dateTimeCompleted(); });
    if (listType == ListKind::Memo)
        return stableSortedBy(std::move(entries), [](const Occurrence& o) { return o.sortOrder(); });
    if (listType == ListKind::Bucket) {
        entries = keepIf(std::move(entries), [](const Occurrence& o) { return o.type() == ItemKind::Bucket; });
        // Descending by comparison: negating the lowest stored value would overflow.
        return stableSortedBy(
            std::move(entries), [](const Occurrence& o) { return o.importance(); }, std::greater<>());
    }
    // Any other list type, unknown texts included, is laid out as a to-do list of tasks and
    // appointments.
    entries = keepIf(std::move(entries), [](const Occurrence& o) { return o.type().isTimed(); });
    // Every key uses this one moment, so the order cannot shift while sorting.
    const qint64 nowSecs = Clock::nowSecs();
    return stableSortedBy(std::move(entries), [nowSecs](const Occurrence& o) {
        return computeSecsToStartAt(o.deadlineUtc, o.timeToComplete(), o.isAllDay(), nowSecs);
    });
}

bool DayHeader::isToday() const
{
    return label.startsWith(QLatin1String("Today "));
}

bool DayHeader::offersAdd(const QDate& today) const
{
    return day && localDateOf(*day) >= today;
}

QString GapMarker::labelText() const
{
    return label ? QStringLiteral("·  ") + *label + QStringLiteral("  ·") : QString();
}

QString GapMarker::chipText(const QDate& day)
{
    // A fixed locale, so chip texts do not follow the system language.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale.toString(day, QStringLiteral("ddd d"));
}

std::vector<TodoLayoutEntry> groupTodosByStartDate(std::vector<Occurrence> sorted)
{
    const QDate today = todayLocal();
    std::vector<TodoLayoutEntry> layout;
    layout.reserve(sorted.size() + sorted.size() / 4 + 2);

    // Yesterday, so the first dated group counts its gap from today: a first start three days out
    // gives chips for today and the next two days.
    QDate previousDay = today.addDays(-1);
    // Starts empty, so the first entry always gets a header.
    std::optional<QString> previousLabel;
    // Entries of one day share their label; it is made once per run of equal dates.
    QDate labelDate;
    QString dateLabel;
    for (Occurrence& entry : sorted) {
        QString label;
        std::optional<QDateTime> start;
        QDate startDate;
        if (!usableDeadline(entry.deadlineUtc)) {
            label = QStringLiteral("No deadline");
        } else {
            // The local start as a date-time only where a label or a header needs it; a date per entry.
            const qint64 startMs = computeStartMSecs(entry.deadlineUtc, entry.timeToComplete(), entry.isAllDay());
            const auto localStart = [startMs] {
                return QDateTime::fromMSecsSinceEpoch(startMs, TimeZoneUtils::appZone());
            };
            startDate = localDateOfMSecs(startMs);
            // A new label is made only when the date changes; the empty check covers the first
            // dated entry.
            if (startDate != labelDate || dateLabel.isEmpty()) {
                start = localStart();
                labelDate = startDate;
                dateLabel = capitalised(formatFriendlyDateTimeDay(*start, true, today));
            }
            label = dateLabel;
            // A reused label still needs the date-time when it opens a new header.
            if (label != previousLabel && !start)
                start = localStart();
        }
        if (label != previousLabel) {
            if (start) {
                // Markers come only before dated headers; "No deadline" gets none.
                if (std::optional<GapMarker> gap = clearDays(previousDay, startDate, today))
                    layout.emplace_back(std::move(*gap));
            }
            layout.emplace_back(DayHeader{label, start});
            // Only dated headers move previousDay, so a "No deadline" group between two days
            // leaves the gap counting from the earlier day.
            if (start)
                previousDay = startDate;
            previousLabel = label;
        }
        layout.emplace_back(std::move(entry));
    }
    return layout;
}

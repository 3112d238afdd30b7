/*
 * Turns the multi-add sheet's text into item titles and new rows. The text is split on every form
 * of line break, and the lines are trimmed with blanks dropped. The line limit is guarded, and
 * textAfterStoredTitles works out what is still left after only some titles were stored.
 * MultiAddChoices holds the settings shared by every title, and multiAddRow copies into each
 * TasksCompanion only the fields that the list's type uses.
 */
#include "presentation/multi_add.h"

#include "domain/friendly_text.h"
#include "domain/local_time.h"

#include <QRegularExpression>

namespace {

constexpr ItemKind::Value kTask = ItemKind::Task;
constexpr ItemKind::Value kAppointment = ItemKind::Appointment;
constexpr ItemKind::Value kMemo = ItemKind::Memo;
constexpr ItemKind::Value kBucket = ItemKind::Bucket;

// Every kind of line break a pasted or typed text may hold.
QStringList splitLines(const QString& text)
{
    // Static, so the pattern is compiled once. The "\r\n" alternative comes first so that a CRLF
    // pair counts as one break rather than two with an empty line between them.
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\n\\r\\x{2028}\\x{2029}]"));
    // Empty parts are kept, so "a\n" gives two lines and an empty text gives one, which is what
    // lineCount relies on.
    return text.split(breaks);
}

bool isBlank(const QString& line)
{
    return line.trimmed().isEmpty();
}

} // namespace

int lineCount(const QString& text)
{
    return int(splitLines(text).size());
}

QString MaxLineInputFormatter::formatEditUpdate(const QString& oldValue, const QString& newValue) const
{
    // The edit is taken or refused as a whole: pasting text that would go past the limit keeps
    // none of it.
    return accepts(newValue) ? newValue : oldValue;
}

QString multiAddLimitNotice(const QString& text)
{
    // isFull uses >=, so the notice already shows at exactly 100 lines, a text that accepts still
    // allows.
    if (!MaxLineInputFormatter(kMultiAddMaxLines).isFull(text))
        return QString();
    return QStringLiteral("%1 lines is the most at once: save these, then add the rest.").arg(kMultiAddMaxLines);
}

QStringList multiAddTitles(const QString& text)
{
    QStringList titles;
    for (const QString& line : splitLines(text)) {
        const QString title = line.trimmed();
        if (!title.isEmpty())
            titles << title;
    }
    return titles;
}

bool hasMultiAddTitles(const QString& text)
{
    // Same answer as a non-empty multiAddTitles, without building the list.
    return !isBlank(text);
}

QString textAfterStoredTitles(const QString& text, int stored)
{
    // Nothing stored: the text comes back unchanged, leading blank lines included.
    if (stored <= 0)
        return text;
    const QStringList lines = splitLines(text);
    qsizetype next = 0;
    for (int seen = 0; next < lines.size() && seen < stored; ++next) {
        if (!isBlank(lines[next]))
            ++seen;
    }
    while (next < lines.size() && isBlank(lines[next]))
        ++next;
    // Rejoined with '\n', so CR or Unicode separators in the rest become plain newlines.
    return lines.mid(next).join(QLatin1Char('\n'));
}

MultiAddChoices multiAddDefaults(const ListKind& listType)
{
    MultiAddChoices choices;
    choices.listType = newItemKindIn(listType);
    return choices;
}

DeadlinePickerStart multiAddDeadlinePickerStart(const MultiAddChoices& choices)
{
    // Reuses the single-item editor's rule by filling only type, deadline and all-day; the other
    // editor fields keep their defaults.
    TaskEditorData data;
    data.type = choices.itemType;
    data.deadlineUtc = choices.deadlineUtc;
    data.isAllDay = choices.allDay;
    DeadlinePickerStart start = deadlinePickerStart(data);
    start.title = QStringLiteral("Deadline");
    return start;
}

void applyMultiAddDeadline(MultiAddChoices& choices, const QDateTime& pickedLocal, bool allDay)
{
    const QDateTime local = toLocal(pickedLocal);
    // All day keeps only the picked date and takes its local midnight; otherwise the date and time
    // are rebuilt as wall-clock time in the app zone, then stored as UTC.
    const QDateTime instant = allDay ? localMidnight(local.date()) : localDateTime(local.date(), local.time());
    choices.deadlineUtc = instant.toUTC();
    choices.allDay = allDay;
}

void clearMultiAddDeadline(MultiAddChoices& choices)
{
    choices.deadlineUtc.reset();
    choices.allDay = false;
}

QString multiAddDeadlineHeading(const MultiAddChoices& choices)
{
    return choices.itemType == kAppointment ? QStringLiteral("Deadline for the new appointments")
                                            : QStringLiteral("Deadline for the new tasks");
}

RowText multiAddDeadlineText(const MultiAddChoices& choices)
{
    // An invalid stored instant is shown the same as no deadline.
    if (!choices.deadlineUtc || !choices.deadlineUtc->isValid())
        return {QStringLiteral("No deadline - tap to set one"), true};
    const QDateTime local = toLocal(*choices.deadlineUtc);
    if (choices.allDay)
        return {formatFriendlyDateTimeDay(local) + QStringLiteral(" (all day)"), false};
    return {formatFriendlyDateTime(local), false};
}

bool multiAddNeedsSortOrder(const MultiAddChoices& choices)
{
    return choices.listType == kMemo;
}

TasksCompanion multiAddRow(const QString& listId, const MultiAddChoices& choices, const QString& title,
                           std::optional<qint64> sortOrder)
{
    // Defaults every row starts with; the branches below overwrite only what the list's type uses,
    // so a memo or bucket row never takes the shared deadline or item type.
    TasksCompanion row;
    row.title = title;
    row.listId = listId;
    row.note = QString();
    row.timeToComplete = 0;
    row.importance = 4;
    row.deadlineUtc = std::optional<QDateTime>();
    row.isAllDay = false;
    if (choices.listType == kMemo) {
        row.type = kMemo;
        row.titleBold = choices.bold;
        // Without a sort order the field is left unset, so the column's default applies.
        if (sortOrder)
            row.sortOrder = *sortOrder;
    } else if (choices.listType == kBucket) {
        row.type = kBucket;
        row.importance = choices.importance;
    } else {
        row.type = choices.itemType;
        row.deadlineUtc = choices.deadlineUtc;
        row.isAllDay = choices.allDay;
    }
    return row;
}

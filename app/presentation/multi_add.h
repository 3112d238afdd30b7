#pragma once

// Adding many items to one list at once: the titles typed one per line, the settings all of them share,
// and the rows they become.

#include "domain/rows.h"
#include "presentation/editor_form_rules.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The most lines the titles field takes.
constexpr int kMultiAddMaxLines = 100;

// The lines of a text as a plain-text field gives it: its line breaks plus one.
int lineCount(const QString& text);

// A guard for a multi-line text field: an edit that would leave more than maxLines lines is refused as a
// whole (the old text stays); any other edit is taken.
class MaxLineInputFormatter {
public:
    explicit MaxLineInputFormatter(int maxLines)
        : m_maxLines(maxLines)
    {
    }

    int maxLines() const { return m_maxLines; }
    bool accepts(const QString& text) const { return lineCount(text) <= m_maxLines; }
    // No further line fits.
    bool isFull(const QString& text) const { return lineCount(text) >= m_maxLines; }
    // The text the field keeps after an edit from oldValue to newValue.
    QString formatEditUpdate(const QString& oldValue, const QString& newValue) const;

private:
    int m_maxLines;
};

// Said under the titles field while it holds its most lines, so a refused line is not a mystery; ""
// below that.
QString multiAddLimitNotice(const QString& text);

// The titles: each line trimmed, blank lines dropped, in their order.
QStringList multiAddTitles(const QString& text);
// The text holds a character that is not white space.
bool hasMultiAddTitles(const QString& text);
// What is left to add once the first `stored` titles of text are stored: the lines after the last stored
// title, without the blank lines that lead them.
QString textAfterStoredTitles(const QString& text, int stored);

// The settings every new item shares, chosen once in the sheet.
struct MultiAddChoices {
    // The list's kind: "task" (a to-do list), "bucket" or "memo".
    ItemKind listType;
    // To-do lists: "task" or "appointment", and one deadline (a UTC instant) for all of them.
    ItemKind itemType = ItemKind::Task;
    std::optional<QDateTime> deadlineUtc;
    bool allDay = false;
    // Bucket lists.
    qint64 importance = 4;
    // Memo lists.
    bool bold = false;

    bool operator==(const MultiAddChoices&) const = default;
};

// The choices a sheet for a list of that type starts with ("todo" is taken as "task").
MultiAddChoices multiAddDefaults(const ListKind& listType);

// The deadline question: titled "Deadline"; it opens on the current deadline, else on today at the next
// full hour for appointments and today at midnight otherwise; "All day" starts as the current flag,
// else ticked for tasks and clear for appointments.
DeadlinePickerStart multiAddDeadlinePickerStart(const MultiAddChoices& choices);
// The picked local date (its midnight when all day) and time become the deadline.
void applyMultiAddDeadline(MultiAddChoices& choices, const QDateTime& pickedLocal, bool allDay);
// No deadline, and not all day.
void clearMultiAddDeadline(MultiAddChoices& choices);

// "Deadline for the new tasks" or "Deadline for the new appointments".
QString multiAddDeadlineHeading(const MultiAddChoices& choices);
// The deadline line: a placeholder without a deadline, else the friendly day (all day) or date and time.
RowText multiAddDeadlineText(const MultiAddChoices& choices);

// Memos are put after the list's last item: each one needs the list's highest sort order, read afresh.
bool multiAddNeedsSortOrder(const MultiAddChoices& choices);
// The new row of one title. sortOrder: the memo's place; the others take the column's default.
TasksCompanion multiAddRow(const QString& listId, const MultiAddChoices& choices, const QString& title,
                           std::optional<qint64> sortOrder = std::nullopt);

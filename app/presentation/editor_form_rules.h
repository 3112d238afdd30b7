#pragma once

// The item editor form's rules, kept apart from its widgets: which blocks and buttons it shows for an
// item, what its rows read, what each control does to the working copy, and the texts of its questions.

#include "presentation/task_editor_data.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

struct TaskList;

// Derived from the working copy on every redraw.
struct EditorFlags {
    // A task or an appointment.
    bool timed = false;
    bool appointment = false;
    bool done = false;
    // A timed series member: its delete asks its own scope question.
    bool locked = false;
    // A series id or a rule text (even an empty one).
    bool hasRepeat = false;
    // No offsets, or the "None" entry among them.
    bool noAlarms = true;
};
EditorFlags editorFlags(const TaskEditorData& data);

// The blocks the form shows for the item's type and state.
struct EditorSections {
    // Memos: the title can be bold or not; every other type's title is always bold.
    bool boldButton = false;
    bool titleBold = true;
    // Bucket items.
    bool whenBlock = false;
    // Tasks and appointments.
    bool deadlineRow = false;
    // Tasks.
    bool timeToCompleteRow = false;
    // Timed items that are not done and have a deadline.
    bool alarmAndRepeatRows = false;
};
EditorSections editorSections(const TaskEditorData& data);

// What the button row is told, and what the wrapper can do.
struct EditorButtonInputs {
    bool isDraft = false;
    // The working copy has a completion time.
    bool isDone = false;
    bool hasChanges = false;
    bool canSaveUnchanged = false;
    // An operation of the form is running: the row takes no second press.
    bool busy = false;
    // The wrapper's rules and the operations that exist. A rule the wrapper has but cannot run yet
    // leaves its button shown and disabled.
    bool canSave = true;
    bool canComplete = true;
    bool canDelete = true;
    bool realiveShown = false;
    bool canRealive = false;
    bool moveShown = false;
    bool canMove = false;
};

struct EditorButtonState {
    bool shown = false;
    bool enabled = false;
};

struct EditorButtonStates {
    EditorButtonState save;
    EditorButtonState complete;
    EditorButtonState realive;
    EditorButtonState move;
    EditorButtonState del;
    EditorButtonState close;
};
EditorButtonStates editorButtonStates(const EditorButtonInputs& in);

// Enter saves a changed item or any new one, and never while an operation runs.
bool saveOnEnter(bool hasChanges, bool isDraft, bool busy, bool canSave);

// A row's text and whether it is drawn as a grey, italic placeholder.
struct RowText {
    QString text;
    bool placeholder = false;
};

// "Deadline" for a task, "Appointment at" for an appointment.
QString deadlineLabel(const ItemKind& type);
// The deadline row's text.
RowText deadlineRowText(const TaskEditorData& data);
// The "Time to Complete" row's text.
RowText durationRowText(const TaskEditorData& data);
// "Set an alarm", or "Alarms: 1 hour before, At due time."
RowText alarmRowText(const TaskEditorData& data);
// "Repeats: <rule> <exceptions>." or "Does not repeat". An unreadable rule text is shown as such.
QString repeatRowText(const TaskEditorData& data);
// "Completed: <when>" for a done bucket item with a completion time; "" otherwise.
QString completedLine(const TaskEditorData& data);

// The "When?" entries, most urgent first: importance, text and colour.
struct ImportanceChoice {
    qint64 importance;
    const char* text;
    unsigned int rgb;
};
const ImportanceChoice* importanceChoices(int* count);

// What the deadline picker opens with.
struct DeadlinePickerStart {
    QString title;
    // Local wall-clock time in the app zone.
    QDateTime initialLocal;
    bool initialAllDay = false;
    QDateTime firstDateLocal;
    QDateTime lastDateLocal;
};
DeadlinePickerStart deadlinePickerStart(const TaskEditorData& data);

// Working-copy changes of the form's controls. Each returns whether a change is to be marked.

// A picked local date-time and all-day flag: the deadline (midnight of the date when all day), alarms
// emptied when the all-day state changed from the picker's start, the rule re-anchored. Throws
// RecurrenceRuleError for an unreadable rule text.
bool applyPickedDeadline(TaskEditorData& data, const QDateTime& pickedLocal, bool allDay, bool initialAllDay);
// No deadline and no alarms; the rule text is kept.
bool clearDeadline(TaskEditorData& data);
// Picked alarm offsets: kept only when their set differs from the current one; sorted ascending when
// sort is set (picked from the row's text), in the picker's order otherwise (from its icon).
bool applyPickedAlarms(TaskEditorData& data, const QList<OptionalDuration>& picked, bool sort);
// The single "None" entry.
bool clearAlarms(TaskEditorData& data);
// The repeat dialog's answer: read, anchored to the deadline when it has no anchor, encoded; a change
// only when the text differs. Throws RecurrenceRuleError for an answer that cannot be read.
bool applyPickedRule(TaskEditorData& data, const nlohmann::ordered_json& answer);
// No series id and no rule text.
bool clearRepeat(TaskEditorData& data);

// The working copy of a new item of the list: its type, else the list's ("todo" gives "task"); for a
// given day an all-day item at that day's local midnight.
TaskEditorData newItemEditorData(const TaskList& list, std::optional<QDate> allDayOn = std::nullopt,
                                 std::optional<ItemKind> type = std::nullopt);
// The data a new item's form opens with: the draft's fields, never done, in no series.
TaskEditorData draftFormData(const TaskEditorData& draft);

// The most an editor sheet's content below its button row takes in a window that tall: 0.66 of it,
// capped at the height less 80 points, but never capped below 120.
int sheetContentHeightLimit(int windowHeight);

// The questions of the button row.
struct QuestionText {
    QString title;
    QString text;
};
QuestionText unsavedChangesQuestion();
// type: the item's type as stored ("task", "memo" ...); title: the title the row was given.
QuestionText completeQuestion(const ItemKind& type, const QString& title);
QuestionText deleteQuestion(const ItemKind& type, const QString& title);

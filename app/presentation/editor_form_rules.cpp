/*
 * Holds the task editor's form rules: which sections and buttons show, the texts of its rows and
 * questions, the deadline picker's starting point, and how picks change the form data. Flags
 * derive from TaskEditorData through editorFlags, and the section and row rules build on them. The
 * apply and clear functions edit the data in place and return whether it changed; only
 * applyPickedAlarms and applyPickedRule can report no change.
 */
#include "presentation/editor_form_rules.h"

#include "domain/friendly_text.h"
#include "domain/item_fields.h"
#include "domain/local_time.h"
#include "domain/recurrence_rule.h"
#include "domain/rows.h"

#include <algorithm>
#include <set>

namespace {

constexpr ItemKind::Value kTask = ItemKind::Task;
constexpr ItemKind::Value kAppointment = ItemKind::Appointment;
constexpr ItemKind::Value kBucket = ItemKind::Bucket;
constexpr ItemKind::Value kMemo = ItemKind::Memo;

bool hasNoneEntry(const QList<OptionalDuration>& offsets)
{
    // An alarm list holding a none entry counts as no alarms even beside real offsets, which is
    // how clearAlarms marks them cleared.
    return std::any_of(offsets.begin(), offsets.end(), [](const OptionalDuration& d) { return !d; });
}

std::optional<QDateTime> validDeadline(const TaskEditorData& data)
{
    // A deadline that is present but invalid is treated as absent by the rules that use this.
    if (data.deadlineUtc && data.deadlineUtc->isValid())
        return data.deadlineUtc;
    return std::nullopt;
}

constexpr ImportanceChoice kImportanceChoices[] = {
    {4, "ASAP", 0xFFDA1C3F},     {3, "Soon", 0xFFFF9800},         {2, "Soon-ish", 0xFF2196F3},
    {1, "No hurry", 0xFF4CAF50}, {0, "Any old time", 0xFF9E9E9E},
};

} // namespace

EditorFlags editorFlags(const TaskEditorData& data)
{
    EditorFlags f;
    f.timed = data.type.isTimed();
    f.appointment = data.type == kAppointment;
    f.done = data.isDone;
    // Only timed items in a series are locked; an untimed item with a series id is not.
    f.locked = f.timed && data.seriesId.has_value();
    f.hasRepeat = data.seriesId.has_value() || data.recurrenceJson.has_value();
    f.noAlarms = data.alertOffsets.isEmpty() || hasNoneEntry(data.alertOffsets);
    return f;
}

EditorSections editorSections(const TaskEditorData& data)
{
    const EditorFlags f = editorFlags(data);
    EditorSections s;
    s.boldButton = data.type == kMemo;
    // Only memos let the user choose bold; every other type always shows a bold title.
    s.titleBold = s.boldButton ? data.titleBold : true;
    s.whenBlock = data.type == kBucket;
    s.deadlineRow = f.timed;
    s.timeToCompleteRow = data.type == kTask;
    // Alarm and repeat rows need an open timed item with a valid deadline.
    s.alarmAndRepeatRows = f.timed && !f.done && validDeadline(data).has_value();
    return s;
}

EditorButtonStates editorButtonStates(const EditorButtonInputs& in)
{
    EditorButtonStates b;
    // The first value of each pair is always true for save, delete and close; the second value is
    // false while busy for every button except close.
    b.save = {true, !in.busy && in.canSave && (in.hasChanges || in.canSaveUnchanged)};
    b.complete = {!in.isDraft && !in.isDone, !in.busy && in.canComplete};
    b.realive = {in.isDone && in.realiveShown, !in.busy && in.canRealive};
    b.move = {!in.isDraft && !in.isDone && in.moveShown, !in.busy && in.canMove};
    b.del = {true, !in.busy && !in.isDraft && in.canDelete};
    b.close = {true, true};
    return b;
}

bool saveOnEnter(bool hasChanges, bool isDraft, bool busy, bool canSave)
{
    // A draft saves on Enter even without changes, so a new item can be created unedited.
    return canSave && !busy && (hasChanges || isDraft);
}

QString deadlineLabel(const ItemKind& type)
{
    return type == kAppointment ? QStringLiteral("Appointment at") : QStringLiteral("Deadline");
}

RowText deadlineRowText(const TaskEditorData& data)
{
    const std::optional<QDateTime> deadline = validDeadline(data);
    if (data.isDone) {
        if (!deadline)
            return {QStringLiteral("Not specified"), true};
        return {formatFriendlyDateTime(toLocal(*deadline)), true};
    }
    if (!deadline)
        return {data.type == kAppointment ? QStringLiteral("Set time") : QStringLiteral("Set deadline"), true};
    const QDateTime local = toLocal(*deadline);
    if (data.isAllDay)
        return {formatFriendlyDateTimeDay(local) + QStringLiteral(" (all day)"), false};
    return {formatFriendlyDateTime(local), false};
}

RowText durationRowText(const TaskEditorData& data)
{
    // Zero or negative times count as unset.
    const bool unset = data.timeToComplete < 1;
    if (unset) {
        return {data.isDone ? QStringLiteral("Not specified?") : QStringLiteral("How long will it take to do this?"),
                true};
    }
    return {formatFriendlyDuration(Duration(data.timeToComplete)), false};
}

RowText alarmRowText(const TaskEditorData& data)
{
    if (editorFlags(data).noAlarms)
        return {QStringLiteral("Set an alarm"), true};
    QList<Duration> offsets;
    for (const OptionalDuration& d : data.alertOffsets) {
        if (d)
            offsets.append(*d);
    }
    // Largest offset first; the stored order and any none entries do not affect the text.
    std::sort(offsets.begin(), offsets.end(), std::greater<>());
    QStringList parts;
    for (const Duration& d : offsets)
        parts.append(formatFriendlyAlarmTimeDuration(d));
    return {QStringLiteral("Alarms: ") + parts.join(QStringLiteral(", ")) + QStringLiteral("."), false};
}

QString repeatRowText(const TaskEditorData& data)
{
    if (!editorFlags(data).hasRepeat)
        return QStringLiteral("Does not repeat");
    QString rule;
    try {
        rule = data.ruleStrHr();
    } catch (const RecurrenceRuleError& e) {
        rule = QStringLiteral("unreadable rule (%1)").arg(QString::fromUtf8(e.what()));
    }
    QString text =
        QStringLiteral("Repeats: ") + rule + QStringLiteral(" ") + data.recurrenceExceptionsHR.value_or(QString());
    // Trims the space left when there are no exception texts, so "Repeats: <rule> " becomes
    // "Repeats: <rule>" before the full stop.
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text + QStringLiteral(".");
}

QString completedLine(const TaskEditorData& data)
{
    if (!data.isDone || !data.completedUtc || !data.completedUtc->isValid())
        return QString();
    return QStringLiteral("Completed: ") + formatFriendlyDateTime(toLocal(*data.completedUtc));
}

const ImportanceChoice* importanceChoices(int* count)
{
    *count = int(std::size(kImportanceChoices));
    return kImportanceChoices;
}

DeadlinePickerStart deadlinePickerStart(const TaskEditorData& data)
{
    const bool appointment = data.type == kAppointment;
    DeadlinePickerStart start;
    start.title = appointment ? QStringLiteral("Appointment time") : QStringLiteral("Deadline");
    const QDate today = todayLocal();
    if (const std::optional<QDateTime> deadline = validDeadline(data)) {
        start.initialLocal = toLocal(*deadline);
        start.initialAllDay = data.isAllDay;
    } else {
        if (appointment) {
            // Proposes the next whole hour: at 14:10 it is 15:00 today, and at 23:40 the hour
            // would be 24, so midnight of tomorrow is used.
            const int nextHour = nowLocal().time().hour() + 1;
            start.initialLocal =
                nextHour > 23 ? localMidnight(today.addDays(1)) : localDateTime(today, QTime(nextHour, 0));
        } else {
            start.initialLocal = localMidnight(today);
        }
        start.initialAllDay = !appointment;
    }
    // The picker runs from January 1 of this year.
    start.firstDateLocal = localMidnight(QDate(today.year(), 1, 1));
    start.lastDateLocal = localMidnight(QDate(2100, 1, 1));
    return start;
}

bool applyPickedDeadline(TaskEditorData& data, const QDateTime& pickedLocal, bool allDay, bool initialAllDay)
{
    const QDateTime local = toLocal(pickedLocal);
    // An all-day pick keeps only the date and lands on local midnight, dropping any picked time.
    const QDateTime instant = allDay ? localMidnight(local.date()) : localDateTime(local.date(), local.time());
    data.deadlineUtc = instant.toUTC();
    data.isAllDay = allDay;
    // Alarms are cleared only when the pick switches between all-day and timed; a new time with
    // the same flag keeps them.
    if (allDay != initialAllDay)
        data.alertOffsets.clear();
    // A stored rule is re-anchored to the new instant and all-day flag, so its anchor matches the
    // new deadline.
    if (data.recurrenceJson && !data.recurrenceJson->isEmpty()) {
        const RecurrenceRule rule = RecurrenceRule::fromJson(*data.recurrenceJson);
        data.recurrenceJson = rule.copyWith({.anchorLocal = toLocal(instant), .isAllDay = allDay}).toJson();
    }
    return true;
}

bool clearDeadline(TaskEditorData& data)
{
    data.deadlineUtc.reset();
    data.alertOffsets.clear();
    return true;
}

bool applyPickedAlarms(TaskEditorData& data, const QList<OptionalDuration>& picked, bool sort)
{
    // Compared as sets, so reordering or duplicating the same offsets counts as no change; picking
    // [1h, 1d] over [1d, 1h] returns false.
    const std::set<OptionalDuration> before(data.alertOffsets.begin(), data.alertOffsets.end());
    const std::set<OptionalDuration> after(picked.begin(), picked.end());
    if (before == after)
        return false;
    data.alertOffsets = picked;
    if (sort)
        std::sort(data.alertOffsets.begin(), data.alertOffsets.end());
    return true;
}

bool clearAlarms(TaskEditorData& data)
{
    // A single none entry rather than an empty list; editorFlags reads both as no alarms.
    data.alertOffsets = {std::nullopt};
    return true;
}

bool applyPickedRule(TaskEditorData& data, const nlohmann::ordered_json& answer)
{
    RecurrenceRule rule = RecurrenceRule::fromMap(answer);
    // A rule picked without an anchor takes the deadline's local time; with no valid deadline it
    // stays unanchored.
    if (!rule.anchorLocal) {
        if (const std::optional<QDateTime> deadline = validDeadline(data))
            rule = rule.copyWith({.anchorLocal = toLocal(*deadline)});
    }
    const QString text = rule.toJson();
    // Compared as JSON text, so a pick that serialises the same as the stored rule counts as no
    // change.
    if (data.recurrenceJson == text)
        return false;
    data.recurrenceJson = text;
    return true;
}

bool clearRepeat(TaskEditorData& data)
{
    // Clearing both the series link and the rule makes hasRepeat false.
    data.seriesId.reset();
    data.recurrenceJson.reset();
    return true;
}

TaskEditorData newItemEditorData(const TaskList& list, std::optional<QDate> allDayOn, std::optional<ItemKind> type)
{
    TaskEditorData data;
    data.listId = list.id;
    data.sortOrder = 1000000000;
    if (type)
        data.type = *type;
    else
        data.type = newItemKindIn(list.type);
    data.importance = 0;
    data.titleBold = false;
    data.timeToComplete = 0;
    // An invalid date is ignored, and the item starts without a deadline.
    if (allDayOn && allDayOn->isValid()) {
        data.deadlineUtc = localMidnight(*allDayOn).toUTC();
        data.isAllDay = true;
    }
    return data;
}

int sheetContentHeightLimit(int windowHeight)
{
    // Two thirds of the window, capped at the window height less 80 but never below 120: a height
    // of 1000 gives 660, 220 gives 140 (the cap of 140 is under 145.2), and 150 gives 99 because
    // the cap rises to 120.
    return int(qBound(0.0, 0.66 * windowHeight, double(qMax(120, windowHeight - 80))));
}

TaskEditorData draftFormData(const TaskEditorData& draft)
{
    TaskEditorData data;
    // The deadline and rule are set explicitly besides the shared item fields, and isDone is
    // forced false so the form opens as an open item.
    copyItemFields(data, draft);
    data.deadlineUtc = draft.deadlineUtc;
    data.recurrenceJson = draft.recurrenceJson;
    data.sortOrder = 1000000000;
    data.isDone = false;
    return data;
}

QuestionText unsavedChangesQuestion()
{
    return {QStringLiteral("Unsaved changes"), QStringLiteral("Do you want to save your changes?")};
}

QuestionText completeQuestion(const ItemKind& kind, const QString& title)
{
    const QString type = kind.text();
    QuestionText q;
    q.title = QStringLiteral("Complete %1?").arg(type);
    // Without a title, the type's text names the item instead.
    q.text = title.isEmpty() ? QStringLiteral("Mark this %1 as complete?").arg(type)
                             : QStringLiteral("Mark \"%1\" as complete?").arg(title);
    return q;
}

QuestionText deleteQuestion(const ItemKind& kind, const QString& title)
{
    const QString type = kind.text();
    QuestionText q;
    q.title = QStringLiteral("Delete %1?").arg(type);
    q.text = title.isEmpty() ? QStringLiteral("Are you sure you want to delete this %1?").arg(type)
                             : QStringLiteral("Are you sure you want to delete \"%1\"?").arg(title);
    return q;
}

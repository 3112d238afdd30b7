/*
 * Adapts the app's picker dialogs to the editor form's TaskEditorPickers callbacks. Deadline and
 * repeat get coroutine wrappers that convert values to and from the dialogs' types; duration and
 * alarms are assigned directly.
 */
#include "screens/editor_pickers.h"

#include "domain/local_time.h"
#include "presentation/picker_values.h"
#include "widgets/pickers/alarm_picker_dialog.h"
#include "widgets/pickers/date_time_spinner_dialog.h"
#include "widgets/pickers/duration_spinner_dialog.h"
#include "widgets/repeat_dialog.h"

namespace {

QCoro::Task<std::optional<DeadlinePick>> pickDeadline(DeadlinePickerStart start)
{
    // The start values are converted to local time; a cancelled dialog gives nullopt.
    const QDateTime initial = toLocal(start.initialLocal);
    DateTimeSpinnerOptions options;
    options.firstDate = toLocal(start.firstDateLocal).date();
    options.lastDate = toLocal(start.lastDateLocal).date();
    options.initialDate = initial.date();
    options.initialTime = initial.time();
    options.isAllDay = start.initialAllDay;
    options.showTime = true;
    options.showQuickDays = true;
    options.title = start.title;
    const std::optional<DateTimePick> pick = co_await showDateTimeSpinnerDialog(std::move(options));
    if (!pick)
        co_return std::nullopt;
    // Through the one local-time helper: a picked time in a gap is no instant of its own.
    DeadlinePick answer;
    answer.local = pickedLocalDateTime(*pick);
    answer.allDay = pick->isAllDay;
    co_return answer;
}

QCoro::Task<std::optional<nlohmann::ordered_json>> pickRepeat(RepeatPickRequest request)
{
    const std::optional<QString> rule =
        co_await showRepeatSettingsDialog(request.ruleText, request.deadlineUtc, request.isAllDay);
    if (!rule)
        co_return std::nullopt;
    // parse throws on text that is not JSON, and the exception leaves this coroutine.
    co_return nlohmann::ordered_json::parse(rule->toStdString());
}

} // namespace

TaskEditorPickers dialogTaskEditorPickers()
{
    TaskEditorPickers pickers;
    pickers.pickDeadline = pickDeadline;
    // These dialog functions are assigned directly, so their signatures must match the pickers'
    // fields.
    pickers.pickDuration = showDurationSpinnerDialog;
    pickers.pickAlarms = showAlarmPickerDialog;
    pickers.pickRepeat = pickRepeat;
    return pickers;
}

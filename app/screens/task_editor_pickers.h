#pragma once

#include "domain/duration.h"
#include "presentation/editor_form_rules.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// A deadline picked in the date-time picker: a local wall-clock time and the all-day flag.
struct DeadlinePick {
    QDateTime local;
    bool allDay = false;
};

// The repeat dialog's inputs.
struct RepeatPickRequest {
    std::optional<QString> ruleText;
    std::optional<QDateTime> deadlineUtc;
    bool isAllDay = false;
};

// The dialogs the item editor form opens from its rows. The app installs them once; tests install
// fakes. A picker that is not installed leaves the controls that open it disabled. Each completes
// with the user's answer, or none when the dialog was cancelled or dismissed. They are awaited by
// free coroutines that check the form is still shown before using the answer.
struct TaskEditorPickers {
    std::function<QCoro::Task<std::optional<DeadlinePick>>(DeadlinePickerStart start)> pickDeadline;
    std::function<QCoro::Task<std::optional<Duration>>(Duration initial)> pickDuration;
    std::function<QCoro::Task<std::optional<QList<OptionalDuration>>>(QList<OptionalDuration> current, bool isAllDay)>
        pickAlarms;
    // The answer is the rule map of the repeat settings dialog.
    std::function<QCoro::Task<std::optional<nlohmann::ordered_json>>(RepeatPickRequest request)> pickRepeat;

    // The installed pickers (none by default).
    static TaskEditorPickers& installed();
    static void install(TaskEditorPickers pickers);
};

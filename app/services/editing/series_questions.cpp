/*
 * Builds and asks the two series prompts through the prompter, then maps its integer answers back
 * to the series action enums. Closing a prompt without a button is kept apart from Cancel by
 * giving it its own result code.
 */
#include "services/editing/series_questions.h"

#include "services/seams/prompter.h"

namespace {

// The results attached to the buttons. `kDismissed` is set as `dismissResult`, so a prompt closed
// without a button returns -1 rather than a button's code.
enum Answer { kDismissed = -1, kCancel = 0, kDetach = 1, kEntireSeries = 2 };

// Every choice but "Cancel" is stressed.
void stressAllButCancel(PromptRequest& request)
{
    // Sets `tonal` false for the button whose result is `kCancel` and true for every other one.
    for (PromptButton& button : request.buttons)
        button.tonal = button.result != kCancel;
}

} // namespace

QCoro::Task<std::optional<RepeatTaskDetachOrCancelAction>> handleRepeatDetachOrCancel(QString buttonText,
                                                                                      QString message, QString title)
{
    PromptRequest request;
    request.title = std::move(title);
    request.text = std::move(message);
    request.buttons = {{QStringLiteral("Cancel"), kCancel}, {std::move(buttonText), kDetach}};
    stressAllButCancel(request);
    request.dismissResult = kDismissed;
    const int answer = co_await Prompter::instance().ask(std::move(request));
    // A dismissal gives no answer, so callers can treat it apart from Cancel.
    if (answer == kDismissed)
        co_return std::nullopt;
    // Any answer other than `kDetach`, including `kCancel`, maps to cancel.
    co_return answer == kDetach ? RepeatTaskDetachOrCancelAction::detachFromSeries
                                : RepeatTaskDetachOrCancelAction::cancel;
}

QCoro::Task<std::optional<RepeatTaskDetachOrAllOrCancelAction>> handleRepeatDetachOrAllOrCancel(QString message,
                                                                                                QString title)
{
    PromptRequest request;
    request.title = std::move(title);
    request.text = std::move(message);
    request.buttons = {{QStringLiteral("Cancel"), kCancel},
                       {QStringLiteral("Just this one."), kDetach},
                       {QStringLiteral("Entire series."), kEntireSeries}};
    stressAllButCancel(request);
    request.dismissResult = kDismissed;
    const int answer = co_await Prompter::instance().ask(std::move(request));
    // The default branch covers `kCancel` and any code not listed above.
    switch (answer) {
    case kDismissed:
        co_return std::nullopt;
    case kDetach:
        co_return RepeatTaskDetachOrAllOrCancelAction::detachFromSeries;
    case kEntireSeries:
        co_return RepeatTaskDetachOrAllOrCancelAction::entireSeries;
    default:
        co_return RepeatTaskDetachOrAllOrCancelAction::cancel;
    }
}

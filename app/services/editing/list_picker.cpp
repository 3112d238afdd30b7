/*
 * Builds a prompt with one numbered button per list other than the current one, then maps the
 * answer back to that list.
 */
#include "services/editing/list_picker.h"

#include "services/seams/app_snack_bar.h"
#include "services/seams/prompter.h"

namespace {

constexpr int kCancel = 0;

} // namespace

QCoro::Task<std::optional<TaskList>> showMoveToListDialog(std::vector<TaskList> lists, QString currentListId)
{
    std::vector<TaskList> candidates;
    for (TaskList& list : lists) {
        if (list.id != currentListId)
            candidates.push_back(std::move(list));
    }
    if (candidates.empty()) {
        AppSnackBar::show(QStringLiteral("No other lists to move to."), false, AppSnackBar::kScreenDurationMs);
        co_return std::nullopt;
    }
    PromptRequest request;
    request.title = QStringLiteral("Move to list");
    request.dismissResult = kCancel;
    // Buttons are numbered from 1 so that 0 stays the answer for Cancel and dismissal. With lists
    // A and B, A answers 1 and B answers 2, and answer 2 returns candidates[1].
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        PromptButton choice{candidates[i].title, int(i) + 1};
        choice.listType = candidates[i].type;
        request.buttons.push_back(std::move(choice));
    }
    request.buttons.push_back(PromptButton{QStringLiteral("Cancel"), kCancel});
    const int answer = co_await Prompter::instance().ask(std::move(request));
    // Any answer outside 1..count, including 0, picks nothing.
    if (answer < 1 || answer > int(candidates.size()))
        co_return std::nullopt;
    co_return candidates[std::size_t(answer - 1)];
}

/*
 * Builds the two prompter requests of an export and turns their answers into ids, treating an
 * empty choice, a dismissal or Cancel alike as no answer.
 */
#include "services/files/export_dialogs.h"

#include "presentation/completed_export.h"
#include "services/seams/prompter.h"

namespace {

// Shared by Cancel and dismissal; format buttons start at 1, so no format can answer 0.
constexpr int kCancelled = 0;

} // namespace

QCoro::Task<std::optional<QSet<QString>>> showExportListsDialog(std::vector<TaskList> lists)
{
    ListsPromptRequest request;
    request.title = QStringLiteral("Export which lists?");
    request.acceptLabel = QStringLiteral("Next");
    for (const TaskList& list : lists)
        request.lists.emplace_back(list.id, list.title);
    std::optional<QSet<QString>> chosen = co_await Prompter::instance().askLists(std::move(request));
    // Ticking nothing and pressing Next counts as cancelling, so a returned set always holds at
    // least one id.
    if (chosen && chosen->isEmpty())
        co_return std::nullopt;
    co_return chosen;
}

QCoro::Task<std::optional<QString>> showExportFormatDialog()
{
    PromptRequest request;
    request.title = QStringLiteral("Export as");
    request.dismissResult = kCancelled;
    const std::vector<ExportFormat>& formats = exportFormats();
    for (std::size_t i = 0; i < formats.size(); ++i) {
        PromptButton option;
        option.label = formats[i].label;
        option.result = int(i) + 1;
        option.option = true;
        request.buttons.push_back(option);
    }
    PromptButton cancel;
    cancel.label = QStringLiteral("Cancel");
    cancel.result = kCancelled;
    request.buttons.push_back(cancel);
    const int answer = co_await Prompter::instance().ask(std::move(request));
    // Button i answers i+1: with three formats, an answer of 2 picks formats[1], while 0 or
    // anything above 3 gives nothing.
    if (answer < 1 || answer > int(formats.size()))
        co_return std::nullopt;
    co_return formats[std::size_t(answer - 1)].id;
}

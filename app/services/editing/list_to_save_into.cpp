/*
 * Decides which list an editor's save lands in when that list may have been deleted elsewhere. A
 * live list is returned at once. Otherwise a loop asks the non-dismissible "List deleted" question
 * until the user restores the list, picks another list of the matching kind, or discards. Each
 * round rereads the row and notes the restore count, so a restore or a permanent removal between
 * rounds changes what is offered.
 */
#include "services/editing/list_to_save_into.h"

#include "database/app_database.h"
#include "services/editing/list_picker.h"
#include "services/seams/prompter.h"
#include "services/work/store_write_gate.h"

namespace {

enum Answer { kDiscard = 0, kRestore = 1, kAnother = 2 };

ListKind listTypeFor(const ItemKind& itemType)
{
    return itemType.isTimed() ? ListKind(ListKind::Todo) : ListKind::fromText(itemType.text());
}

PromptRequest listDeletedQuestion(const std::optional<TaskList>& row)
{
    const QString name = row ? QLatin1Char('"') + row->title + QLatin1Char('"') : QStringLiteral("This list");
    PromptRequest request;
    request.title = QStringLiteral("List deleted");
    request.text = name + QStringLiteral(" was deleted on another device while you were editing.");
    request.buttons.push_back(PromptButton{QStringLiteral("Discard changes"), kDiscard});
    if (row)
        request.buttons.push_back(PromptButton{QStringLiteral("Restore list"), kRestore});
    // With a row the buttons are Discard, Restore and Save to another; without one they are
    // Discard and Save to another. So buttons[1], focused below, keeps the edits either way.
    request.buttons.push_back(PromptButton{QStringLiteral("Save to another list…"), kAnother});
    // A stray Enter keeps the edits: the focus starts on the first choice that keeps them.
    request.buttons[1].initialFocus = true;
    request.dismissible = false;
    // Only a run without any way to ask gives no answer: nothing is saved then.
    request.dismissResult = kDiscard;
    return request;
}

} // namespace

QCoro::Task<std::optional<QString>> listToSaveInto(AppDatabase& database, QString listId, ItemKind itemType)
{
    if (co_await database.getTaskListById(listId))
        co_return listId;
    const ListKind wantedType = listTypeFor(itemType);
    for (;;) {
        // Read again on every round: the row may have been removed for good meanwhile.
        const int restoresNoted = StoreWriteGate::restoresDone();
        const std::optional<TaskList> row = database.core().selectFirst<TaskList>("id = ?", {listId});
        PromptRequest question = listDeletedQuestion(row);
        const int answer = co_await Prompter::instance().ask(std::move(question));
        if (answer == kRestore && row) {
            {
                const StoreWriteGate::WritePass pass = co_await StoreWriteGate::write();
                // Throws if a store restore happened since restoresNoted, before anything is
                // written. The pass is released at the end of the block, before the reread below.
                StoreWriteGate::requireNoRestoreSince(restoresNoted);
                co_await database.restoreTaskList(listId);
            }
            if (co_await database.getTaskListById(listId))
                co_return listId;
            // The un-deletion did not leave a live list, so the question is asked again.
            continue;
        }
        if (answer == kAnother) {
            std::vector<TaskList> lists = co_await database.getAllTaskLists();
            std::vector<TaskList> candidates;
            for (TaskList& list : lists) {
                if (list.type == wantedType)
                    candidates.push_back(std::move(list));
            }
            const std::optional<TaskList> picked = co_await showMoveToListDialog(std::move(candidates), listId);
            if (picked)
                co_return picked->id;
            continue;
        }
        co_return std::nullopt;
    }
}

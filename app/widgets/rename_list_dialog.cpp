/*
 * A TextInputDialog for renaming one list. The accept predicate built on canRenameList gates Save,
 * and done routes an accept through submit. submit writes the title through ListOperations and
 * closes only through finishSaved, which stores the outcome in the shared result.
 * showRenameListDialog owns that result and reads it once the dialog has closed.
 */
#include "widgets/rename_list_dialog.h"

#include "services/editing/list_operations.h"
#include "widgets/app_messages.h"

#include <QLineEdit>
#include <QPushButton>

RenameListDialog::RenameListDialog(ListOperations* lists, TaskList list,
                                   std::shared_ptr<std::optional<TaskList>> result, QWidget* parent)
    : TextInputDialog(QStringLiteral("Rename List"), list.title, QString(), QStringLiteral("Save"),
                      QStringLiteral("Cancel"), parent)
    , m_lists(lists)
    , m_list(std::move(list))
    , m_result(result ? std::move(result) : std::make_shared<std::optional<TaskList>>())
{
    setObjectName(QStringLiteral("renameListDialog"));
    field()->setObjectName(QStringLiteral("renameListField"));
    acceptButton()->setObjectName(QStringLiteral("renameListSaveButton"));
    const QString current = m_list.title;
    setAcceptPredicate([current](const QString& text) { return canRenameList(text, current); });
    field()->selectAll();
    field()->setFocus();
}

bool RenameListDialog::canSave() const
{
    return acceptButton()->isEnabled();
}

void RenameListDialog::done(int result)
{
    if (result != QDialog::Accepted) {
        TextInputDialog::done(result);
        return;
    }
    submit();
}

void RenameListDialog::submit()
{
    const QString text = this->text().trimmed();
    // Empty text, an unchanged title, or a ListOperations already destroyed (the QPointer reads
    // null) closes without renaming.
    if (text.isEmpty() || text == m_list.title || !m_lists) {
        finishSaved(std::nullopt);
        return;
    }
    try {
        finishSaved(m_lists->renameList(m_list, text));
    } catch (const ListGoneError& e) {
        showAppSnackBar(QString::fromUtf8(e.what()), true);
        finishSaved(std::nullopt);
    } catch (const std::exception& e) {
        // The dialog stays, with the title as typed.
        showAppSnackBar(QStringLiteral("Could not rename the list: %1").arg(QString::fromUtf8(e.what())), true);
    }
}

void RenameListDialog::finishSaved(std::optional<TaskList> renamed)
{
    *m_result = std::move(renamed);
    // Closes accepted only when a renamed list came back, rejected otherwise.
    TextInputDialog::done(m_result->has_value() ? QDialog::Accepted : QDialog::Rejected);
}

QCoro::Task<std::optional<TaskList>> showRenameListDialog(ListOperations* lists, TaskList list)
{
    auto result = std::make_shared<std::optional<TaskList>>();
    co_await openAppDialog(new RenameListDialog(lists, std::move(list), result));
    // Read after the await; the shared pointer keeps the value alive after the dialog is deleted.
    co_return *result;
}

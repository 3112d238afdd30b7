#include "widgets/rename_list_dialog.h"

#include "database/app_database.h"
#include "domain/detached_task.h"
#include "presentation/list_order.h"
#include "widgets/app_messages.h"

#include <QLineEdit>
#include <QPushButton>

RenameListDialog::RenameListDialog(AppDatabase* database, TaskList list,
                                   std::shared_ptr<std::optional<TaskList>> result, QWidget* parent)
    : TextInputDialog(QStringLiteral("Rename List"), list.title, QString(), QStringLiteral("Save"),
                      QStringLiteral("Cancel"), parent)
    , m_database(database)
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
    if (!m_saving)
        submit();
}

void RenameListDialog::submit()
{
    const QString text = this->text().trimmed();
    if (text.isEmpty() || text == m_list.title || !m_database) {
        finishSaved(std::nullopt);
        return;
    }
    m_saving = true;
    runDetached([](QPointer<RenameListDialog> dialog, QPointer<AppDatabase> database, TaskList list,
                   QString title) -> QCoro::Task<void> {
        try {
            if (!database)
                throw std::runtime_error("the database is closed");
            std::optional<TaskList> renamed = co_await renameTaskList(*database, list, title);
            if (dialog)
                dialog->finishSaved(std::move(renamed));
        } catch (const ListGoneError& e) {
            showAppSnackBar(QString::fromUtf8(e.what()), true);
            if (dialog)
                dialog->finishSaved(std::nullopt);
        } catch (const std::exception& e) {
            showAppSnackBar(QStringLiteral("Could not rename the list: %1").arg(QString::fromUtf8(e.what())), true);
            if (dialog)
                dialog->m_saving = false;
        }
    }(this, m_database, m_list, text));
}

void RenameListDialog::finishSaved(std::optional<TaskList> renamed)
{
    m_saving = false;
    *m_result = std::move(renamed);
    TextInputDialog::done(m_result->has_value() ? QDialog::Accepted : QDialog::Rejected);
}

QCoro::Task<std::optional<TaskList>> showRenameListDialog(AppDatabase* database, TaskList list)
{
    auto result = std::make_shared<std::optional<TaskList>>();
    co_await openAppDialog(new RenameListDialog(database, std::move(list), result));
    co_return *result;
}

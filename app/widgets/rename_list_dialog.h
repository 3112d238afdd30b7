#pragma once

#include "domain/rows.h"
#include "widgets/kit/app_dialog.h"

#include <QPointer>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class ListOperations;

// "Rename List": a field holding the list's title, "Cancel" and "Save". Save (and Enter in the field) is
// enabled only while the trimmed text is not empty and differs from the current title. Saving writes the
// new title; a failed write is reported in a snack bar and the dialog stays open, except when the list
// is gone, which closes it.
class RenameListDialog : public TextInputDialog {
    Q_OBJECT
public:
    // result receives the renamed list when the dialog closes after saving.
    RenameListDialog(ListOperations* lists, TaskList list, std::shared_ptr<std::optional<TaskList>> result = nullptr,
                     QWidget* parent = nullptr);

    bool canSave() const;

public slots:
    void done(int result) override;

private:
    void submit();
    void finishSaved(std::optional<TaskList> renamed);

    QPointer<ListOperations> m_lists;
    TaskList m_list;
    std::shared_ptr<std::optional<TaskList>> m_result;
};

// Shows the rename dialog for the list; completes with the renamed list, or none when nothing was
// renamed (cancelled, dismissed, unchanged, or failed).
QCoro::Task<std::optional<TaskList>> showRenameListDialog(ListOperations* lists, TaskList list);

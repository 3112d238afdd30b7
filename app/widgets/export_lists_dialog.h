#pragma once

#include "presentation/export_list_choice.h"
#include "services/seams/prompter.h"
#include "widgets/kit/app_dialog.h"

#include <QList>

class QCheckBox;
class QPushButton;

// A choice of lists: a bold three-state "Select all / none", a thin divider, one check box per list (all
// ticked at first) in a scrolling column, then "Cancel" and the accepting button, which is enabled only
// while a list is ticked. It closes with QDialog::Accepted through that button; read chosen() then.
class ExportListsDialog : public AppDialog {
    Q_OBJECT
public:
    explicit ExportListsDialog(const ListsPromptRequest& request, QWidget* parent = nullptr);

    QSet<QString> chosen() const { return m_choice.chosen(); }
    QCheckBox* selectAllBox() const { return m_all; }
    // In the order of the request; named "exportListBox0", "exportListBox1", ...
    const QList<QCheckBox*>& listBoxes() const { return m_boxes; }
    QPushButton* acceptButton() const { return m_accept; }

private:
    void showChoice();

    ExportListChoice m_choice;
    QStringList m_ids;
    QCheckBox* m_all;
    QList<QCheckBox*> m_boxes;
    QPushButton* m_accept;
};

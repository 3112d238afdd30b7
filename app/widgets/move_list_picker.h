#pragma once

#include "domain/kinds.h"

#include "widgets/kit/app_dialog.h"

#include <QIcon>
#include <QString>

class QPushButton;
class QVBoxLayout;

// The icon of a list type in the list picker: a sticky note for "memo", a bulleted list for "bucket", a
// checklist for any other type.
QIcon moveListTypeIcon(const ListKind& listType);

// The look of a question that picks a list (the "Move to list" picker, asked through the prompter): one
// row per list, with its type's icon and its title, above the dialog's buttons ("Cancel"). A row closes
// the dialog with its result; the rows keep the order they were added in. Many lists scroll.
class MoveListPicker : public AppDialog {
    Q_OBJECT
public:
    explicit MoveListPicker(const QString& title, QWidget* parent = nullptr);

    // Rows are named "moveListChoice0", "moveListChoice1", ... in order.
    QPushButton* addChoice(const QString& listTitle, const ListKind& listType, int result);
    int choiceCount() const { return m_count; }

private:
    QVBoxLayout* m_rows;
    int m_count = 0;
};

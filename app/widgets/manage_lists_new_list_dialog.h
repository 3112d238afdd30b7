#pragma once

#include "domain/kinds.h"

#include "widgets/kit/app_dialog.h"

#include <QList>
#include <QPointer>

class ListOperations;
class ListTypeTile;

// "New List": a title field, three tiles choosing the list's type ("todo" at the start), and "Add list",
// enabled only while the trimmed title is not empty. There is no Cancel: the dialog is dismissed.
// Adding inserts the list with the trimmed title and closes; a failed write is reported in a snack bar
// and the dialog stays open.
class NewListDialog : public TextInputDialog {
    Q_OBJECT
public:
    explicit NewListDialog(ListOperations* lists, QWidget* parent = nullptr);

    ListKind selectedType() const { return m_type; }
    void selectType(const ListKind& type);
    // The id of the list added, once added.
    QString addedId() const { return m_addedId; }

public slots:
    void done(int result) override;

private:
    void submit();

    QPointer<ListOperations> m_lists;
    QList<ListTypeTile*> m_tiles;
    ListKind m_type = ListKind::Todo;
    QString m_addedId;
};

// One choosable list type: its icon and a sentence about it. Selected, it has a blue border of width 2
// on a pale blue ground; otherwise a light grey border of width 1.
class ListTypeTile : public QWidget {
    Q_OBJECT
public:
    ListTypeTile(const ListKind& type, const QString& text, QWidget* parent = nullptr);

    ListKind type() const { return m_type; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ListKind m_type;
    bool m_selected = false;
};

#pragma once

#include "domain/kinds.h"

#include "presentation/list_order.h"
#include "widgets/kit/tap_row.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class AppDatabase;
class QHBoxLayout;
class QLabel;

// The resource path of a list type's icon: "todo", "bucket" and "memo" have their own, any other type
// the default one.
QString listIconPath(const ListKind& type);
// The icon of a list type at 24 by 24.
QPixmap listIconPixmap(const ListKind& type);
// A 24 by 24 label showing that icon.
QLabel* makeListIconLabel(const ListKind& type, QWidget* parent = nullptr);

// The counts of a set of lists, kept current by a watched query: they follow every write to the lists'
// items and series. The items are read whole on another thread; until the counts have arrived, and while
// the items cannot be read, there are none (nullopt), rather than a count that looks real.
class ListCountsFollower : public QObject {
    Q_OBJECT
public:
    explicit ListCountsFollower(AppDatabase* database, QObject* parent = nullptr);
    ~ListCountsFollower() override;

    // Follows these lists from now on (a new watch only when the ids changed).
    void setListIds(const QStringList& ids);
    std::optional<ListCounts> counts(const QString& listId) const;

signals:
    void countsChanged();

private:
    void startWatch();

    QPointer<AppDatabase> m_database;
    QStringList m_ids;
    bool m_waitingForFrame = false;
    std::unique_ptr<Watch<ListCountsById>> m_watch;
};

// One line of plain text, elided at its end when narrower than the text; its size hint is the whole text.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// A row showing a list's icon and its label "title (active/done)", or only the title while there are
// no counts; a tap emits tapped(). Widgets can be added before the icon and after the label.
class ListLabelRow : public TapRow {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;

    explicit ListLabelRow(QWidget* parent = nullptr);

    void setList(const TaskList& list);
    const TaskList& list() const { return m_list; }
    void setCounts(const std::optional<ListCounts>& counts);
    QString labelText() const;
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    void addLeading(QWidget* widget);
    void addTrailing(QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateText();

    QHBoxLayout* m_layout;
    QLabel* m_icon;
    ElidedLabel* m_label;
    int m_leadingCount = 0;
    TaskList m_list;
    std::optional<ListCounts> m_counts = ListCounts();
    bool m_selected = false;
};

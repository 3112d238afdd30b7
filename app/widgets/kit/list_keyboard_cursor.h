#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;
class VirtualList;

// The keyboard path through a VirtualList's items: Tab focuses the list, Up and Down move between the
// items that take focus (scrolling each into view), a ring marks the current one while the list has the
// focus, and Enter or Return activates it. The current item is followed by its key when the list is
// built again; when it is gone, its neighbour takes its place. A click does not focus the list: the ring
// is the keyboard's.
class ListKeyboardCursor : public QObject {
    Q_OBJECT
public:
    struct Items {
        std::function<int()> count;
        // Whether the item at index takes focus (a header does not).
        std::function<bool(int index)> focusable;
        // What names the item across a rebuild of the list.
        std::function<QString(int index)> key;
        // Enter on the current item.
        std::function<void(int index)> activate;
    };

    ListKeyboardCursor(VirtualList* list, Items items);

    // The current item; -1 without one.
    int currentIndex();
    // Makes the first item that takes focus the current one and scrolls it into view (for a field above
    // the list that hands the keyboard down to it).
    void setCurrentToFirst();
    // The ring, shown while the list has the focus and its current item is on screen.
    QWidget* ring() const { return m_ring; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Finds the current item again by its key; -1 when the list has no focusable item.
    int resolve();
    void setCurrent(int index);
    // The next focusable item from index in steps of step (index itself included); -1 when none.
    int focusableFrom(int index, int step) const;
    // The first focusable item on screen, else the first of all.
    int firstShown() const;
    void move(int step);
    void scrollIntoView(int index);
    void placeRing();

    VirtualList* m_list;
    Items m_items;
    QWidget* m_ring;
    int m_index = -1;
    QString m_key;
};

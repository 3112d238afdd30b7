#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Up and Down move the keyboard between the rows of an area (a drawer's entries and list rows), as they
// move it between the cards of a list: to the first stop of the row above or below on the Tab path, which
// follows the reading order. Stops that share a row (a list row and its menu button) count as one; at
// the first and the last row the keyboard stays. A widget that uses the arrows itself (a drop-down, a
// field of several lines) keeps them. Active while switched on.
class RowArrowKeys : public QObject {
    Q_OBJECT
public:
    explicit RowArrowKeys(QWidget* area, QObject* parent = nullptr);
    ~RowArrowKeys() override;

    void setActive(bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The first stop of the row above (step -1) or below (step 1) the focused widget; null when none.
    QWidget* rowFrom(QWidget* focused, int step) const;

    QPointer<QWidget> m_area;
    bool m_active = false;
};

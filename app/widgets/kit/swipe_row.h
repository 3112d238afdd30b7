#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QTimer;
class QVariantAnimation;
class SwipeGroup;

// One button of a swipe pane.
struct SwipeAction {
    QString label;
    QColor background;
    QIcon icon; // optional
    std::function<void()> onTriggered;
    QString objectName;
};

// A row whose content slides aside (mouse drag or horizontal wheel) to reveal a pane of actions at its
// start or end edge; the content draws itself in the room the pane leaves. Pressing an action closes the
// pane, then runs the action; Escape and a press elsewhere in the window close it too. Rows of one
// SwipeGroup keep at most one pane open.
class SwipeRow : public QWidget {
    Q_OBJECT
public:
    enum class Pane { None, Start, End };
    Q_ENUM(Pane)

    explicit SwipeRow(QWidget* parent = nullptr);

    // Takes ownership; the content fills the row and decides its height.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    // The pane at the leading edge (uncovered by sliding the content towards the trailing edge), and the
    // one at the trailing edge. No actions: that side does not open.
    void setStartActions(const QList<SwipeAction>& actions);
    void setEndActions(const QList<SwipeAction>& actions);
    static constexpr int kMaxPaneExtent = 140;
    // Off: the row does not slide, and an open pane closes at once.
    void setSwipeEnabled(bool enabled);
    bool isSwipeEnabled() const { return m_enabled; }

    void setGroup(SwipeGroup* group);
    SwipeGroup* group() const { return m_group; }

    Pane openPane() const { return m_pane; }
    // Opens or closes a pane as if the user did it: the group closes the others, openPaneChanged follows.
    void setOpenPane(Pane pane, bool animated = true);
    void closePane(bool animated = true) { setOpenPane(Pane::None, animated); }
    // Puts a recycled row into a remembered state at once, without any signal.
    void restoreOpenPane(Pane pane);
    // Where the content stands: > 0 towards the trailing edge (start pane showing), < 0 the other way.
    int contentOffset() const { return m_offset; }

    // The close-all notice: the group of the row that holds context closes every open pane, this row's
    // included; a row without a group closes its own pane; outside any row nothing happens.
    static void closeOpenSlides(const QWidget* context);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

signals:
    void openPaneChanged(SwipeRow::Pane pane);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* widget);
    QWidget* buildPane(const QList<SwipeAction>& actions, const QString& name);
    // Places one pane `shown` pixels into view at x, making it the first time it comes into view.
    void placePane(QWidget*& pane, const QList<SwipeAction>& actions, const QString& name, int shown, int x);
    int paneExtent() const;
    int maxOffset() const;
    int minOffset() const;
    void setOffset(int offset);
    void animateOffsetTo(int offset);
    void settle();
    int offsetFor(Pane pane) const;
    void placeChildren();
    void beginDrag(QWidget* pressedChild);
    bool filterMouse(QWidget* child, QMouseEvent* event);
    // Visual x direction: 1 left-to-right, -1 right-to-left.
    int direction() const;
    // Listens for Escape and presses elsewhere exactly while a pane is open.
    void watchForDismissal();

    QWidget* m_content = nullptr;
    // A row's panes are made when first swiped into view: most rows are never swiped.
    QList<SwipeAction> m_startActions;
    QList<SwipeAction> m_endActions;
    QWidget* m_startPane = nullptr;
    QWidget* m_endPane = nullptr;
    QPointer<SwipeGroup> m_group;
    QObject* m_dismissal = nullptr;
    QVariantAnimation* m_animation;
    QTimer* m_wheelSettle;
    qreal m_extentRatio = 0.25;
    int m_offset = 0;
    Pane m_pane = Pane::None;
    bool m_enabled = true;
    // Mouse tracking of a possible drag.
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressGlobal;
    int m_pressOffset = 0;
    bool m_cancellingChild = false;
    // Whether the current wheel gesture has moved the row yet.
    bool m_wheelMoving = false;
};

// The rows whose panes are open one at a time. Rows join with SwipeRow::setGroup.
class SwipeGroup : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Closes every open pane of the group.
    void closeAll(bool animated = true);
    // The row that has a pane open, if any.
    SwipeRow* openRow() const;

signals:
    // closeAll ran: owners that remember open panes by key forget them all.
    void allClosed();

private:
    friend class SwipeRow;
    void add(SwipeRow* row);
    void remove(SwipeRow* row);
    void opening(SwipeRow* row);

    QList<QPointer<SwipeRow>> m_rows;
};

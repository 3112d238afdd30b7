#pragma once

#include "widgets/kit/overlay_widget.h"

#include <QPointer>

#include <functional>

class QFrame;
class QPainterPath;
class QVariantAnimation;

// A modal layer over the whole host: a dimming scrim and one panel (a sheet, a drawer). While it is open it
// takes every mouse and wheel event over the page below, keeps keyboard focus inside its panel, and, when
// dismissible, closes on a tap on the scrim or on Escape. Opening and closing animate; the state changes
// (isOpen, the signals) happen at once when opening or closing starts.
class ModalOverlay : public OverlayWidget {
    Q_OBJECT
public:
    explicit ModalOverlay(QWidget* host, int animationMs);

    bool isOpen() const { return m_open; }
    // Closed since it was last opened: true from the start of the closing animation on.
    bool isClosing() const { return m_closing; }
    // Scrim tap and Escape close the overlay; on by default.
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }
    bool isDismissible() const { return m_dismissible; }
    // A scrim tap or Escape asks handler instead of closing (content that asks before it lets its
    // edits go); the handler closes the overlay itself when it should. It is forgotten with owner.
    void setDismissHandler(QObject* owner, std::function<void()> handler);

    // The panel that holds the content; subclasses give it its place.
    QFrame* panel() const { return m_panel; }
    // 0 = fully hidden, 1 = fully shown.
    qreal progress() const { return m_progress; }

public slots:
    void openOverlay();
    // Closes this overlay when it is open; nothing otherwise. It asks nothing.
    void dismiss();
    // What a scrim tap or Escape does: the dismiss handler when there is one, else dismiss().
    void requestDismiss();

signals:
    void openChanged(bool open);
    void opened();
    void closed();
    // The closing animation ended and the overlay is hidden.
    void hiddenAfterClose();

protected:
    // Places the panel for the host size and the animation progress.
    virtual void placePanel(const QSize& hostSize, qreal progress) = 0;
    // The widget that takes the focus when the overlay opens; by default the first focusable one in the panel.
    virtual QWidget* initialFocus() const;
    // Sides of the panel that continue past the edge it slides in from (a drawer's outer side, a sheet's
    // bottom): their corners are square, the ones that face the page rounded.
    virtual QMarginsF panelShapeOverhang() const { return {}; }

    void placeInHost(const QSize& hostSize) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    // An open overlay hidden with its page (a page pushed over it) takes the keyboard back once shown
    // again: the page stack would hand it to the page below the scrim.
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void animateTo(qreal target);
    // The panel's background, in this widget's coordinates.
    QPainterPath panelShape() const;
    QList<QWidget*> focusablesInPanel() const;

    QFrame* m_panel;
    QVariantAnimation* m_animation;
    qreal m_progress = 0.0;
    bool m_open = false;
    bool m_closing = false;
    bool m_dismissible = true;
    QPointer<QObject> m_dismissHandlerOwner;
    std::function<void()> m_dismissHandler;
    bool m_pressOnScrim = false;
    QPointer<QWidget> m_previousFocus;
    QPointer<QWidget> m_focusWhenHidden;
};

#pragma once

#include "widgets/kit/modal_overlay.h"

// A drawer that slides in from the start or end side of the main window over a scrim. It stays alive
// while closed; open it with openOverlay(), close it with dismiss() (a scrim tap or Escape also closes
// it). Content that closes its own drawer finds it with Drawer::containing(this). Up and Down move the
// keyboard between its rows.
class Drawer : public ModalOverlay {
    Q_OBJECT
public:
    enum class Side { Start, End };

    Drawer(QWidget* host, Side side);

    Side side() const { return m_side; }
    // Takes ownership; the content fills the drawer's height.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // As wide as the content wants, at most maxWidth.
    void setFitContentWidth(int maxWidth);
    int drawerWidth() const;

    static Drawer* containing(const QWidget* widget);

protected:
    void placePanel(const QSize& hostSize, qreal progress) override;
    QMarginsF panelShapeOverhang() const override;

private:
    bool isLeft() const;

    Side m_side;
    QWidget* m_content = nullptr;
    int m_width = 304;
    bool m_fitContent = false;
};

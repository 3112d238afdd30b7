#pragma once

#include "widgets/kit/overlay_widget.h"

// A small handle on the end edge of its host, vertically centred, that opens the end drawer. It lies over
// the host: the host keeps a strip kWidth wide free at that edge, so that the tab covers none of its
// controls.
class EdgeTab : public OverlayWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 24;

    explicit EdgeTab(QWidget* host);

signals:
    void clicked();

protected:
    void placeInHost(const QSize& hostSize) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool onLeft() const;
};

#pragma once

#include "widgets/kit/overlay_widget.h"

// A small handle on the end edge of its host, vertically centred, that opens the end drawer.
class EdgeTab : public OverlayWidget {
    Q_OBJECT
public:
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

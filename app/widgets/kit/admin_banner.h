#pragma once

#include "widgets/kit/overlay_widget.h"

// The "ADMIN" corner ribbon at the bottom end of the host, over the pages. It ignores the mouse, so the
// corner below it stays usable.
class AdminBanner : public OverlayWidget {
    Q_OBJECT
public:
    explicit AdminBanner(QWidget* host);

    bool isActive() const { return m_active; }

public slots:
    // Follows the admin flag at once.
    void setActive(bool active);

protected:
    void placeInHost(const QSize& hostSize) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_active = false;
};

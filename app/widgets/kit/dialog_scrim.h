#pragma once

#include "widgets/kit/overlay_widget.h"

// The dimmed page behind the app's dialogs: laid over the whole host while a dialog is open, so that the
// dialog stands out from what it blocks (a frameless window casts no shadow of its own). It takes the
// pointer: nothing under it shows a hover.
class DialogScrim : public OverlayWidget {
    Q_OBJECT
public:
    explicit DialogScrim(QWidget* host);

protected:
    void placeInHost(const QSize& hostSize) override;
    void paintEvent(QPaintEvent* event) override;
};

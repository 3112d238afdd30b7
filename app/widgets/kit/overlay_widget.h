#pragma once

#include <QWidget>

// A child widget laid over the main window's root widget (its host) outside any layout. It follows the
// host's size: subclasses place themselves in placeInHost(), which runs at start and on every resize.
class OverlayWidget : public QWidget {
    Q_OBJECT
public:
    explicit OverlayWidget(QWidget* host);

    QWidget* host() const { return parentWidget(); }
    // Re-places the overlay now (after a change of its content's size, for instance).
    void relayout();

protected:
    virtual void placeInHost(const QSize& hostSize) = 0;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

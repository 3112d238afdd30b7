#pragma once

#include "services/long_work_display.h"
#include "widgets/kit/overlay_widget.h"

#include <vector>

class QFrame;
class QLabel;
class QProgressBar;
class QTimer;

// Shows long work under way over the main window's root widget: a card with the work's text and a progress
// bar (a busy one until the size is known), near the top of the window. Work that blocks input also lays
// a dimming scrim over the whole window that takes every click, wheel turn and key; the window still
// paints and resizes. Several at once: the latest is shown, the earlier ones again when it ends.
class WorkIndicator : public OverlayWidget {
    Q_OBJECT
public:
    explicit WorkIndicator(QWidget* host);

    // The display of LongWorkDisplay: shows the work, and returns what ends its showing.
    std::function<void()> show(const LongWorkDisplay::Work& work);

    bool isShowing() const { return !m_works.empty(); }
    QString text() const;

protected:
    void placeInHost(const QSize& hostSize) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Shown {
        int id;
        LongWorkDisplay::Work work;
    };

    void end(int id);
    void refresh();
    bool blocks() const;

    std::vector<Shown> m_works;
    int m_nextId = 0;
    QFrame* m_card;
    QLabel* m_text;
    QProgressBar* m_bar;
    QTimer* m_timer;
};

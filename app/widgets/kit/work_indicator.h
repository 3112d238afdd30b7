#pragma once

#include "services/seams/long_work_display.h"
#include "widgets/kit/overlay_widget.h"

#include <QPointer>

#include <vector>

class QFrame;
class QLabel;
class QProgressBar;
class QTimer;

// Shows long work under way over the main window's root widget: a card with the work's text and a progress
// bar (a busy one until the size is known), near the top of the window. Several at once: the latest is
// shown, the earlier ones again when it ends.
//
// Work that blocks input also lays a dimming scrim over the whole window, and until it ends no widget of
// the app but the scrim takes a click, a wheel turn, a key or a shortcut, whatever window it is in: Tab
// stays on the scrim, and a widget beneath given the keyboard (a dialog's focus return, a page's own
// setFocus) leaves it to the scrim. At the end the keyboard goes back to the widget that had it, or that
// was last given it meanwhile. The window still paints and resizes.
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
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Shown {
        int id;
        LongWorkDisplay::Work work;
    };

    void end(int id);
    void refresh();
    bool blocks() const;
    // Starts or ends holding the app's input, as the works shown ask.
    void followBlocking();
    // A widget of the app other than the scrim (or a part of it).
    bool isElsewhere(const QObject* object) const;

    std::vector<Shown> m_works;
    bool m_blocking = false;
    // Where the keyboard goes once the blocking work has ended.
    QPointer<QWidget> m_returnFocus;
    int m_nextId = 0;
    QFrame* m_card;
    QLabel* m_text;
    QProgressBar* m_bar;
    QTimer* m_timer;
};

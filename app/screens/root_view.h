#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

class AdminBanner;
class AppHomePage;
class AppLifecycle;
class AppState;
class EditorKey;
class Navigator;
class QTimer;
class SnackBarHost;

// The root view: owns the app-wide navigator and snack-bar host, shows the "ADMIN" banner while the
// application state's admin mode is on, and reacts to the app's lifecycle (pause, resume, exit) and to
// window resizes. The application state is handed on to every page.
class TheBrambleworx : public QWidget {
    Q_OBJECT
public:
    TheBrambleworx(AppState* appState, AppLifecycle* lifecycle, QWidget* parent = nullptr);
    ~TheBrambleworx() override;

    AppState* appState() const;
    Navigator* navigator() const { return m_navigator; }
    EditorKey* editorKey() const { return m_editorKey; }
    SnackBarHost* snackBarHost() const { return m_snackBarHost; }

    bool adminBannerShown() const;

    // Shows the view once the home page has something to show (its list's rows, an empty list, a
    // message), or after atTheLatest with its progress indicator: the window's first frame is the page
    // itself. Until then it is laid out at its window's size, so that the page is built for the width
    // it will have.
    void showWhenReady(std::chrono::milliseconds atTheLatest);

    // What a pause does (the open editor's working copy saved, the sync scheduler stopped), completing
    // when the working copy is written: used by the pause itself and before exiting.
    QCoro::Task<void> pauseWork();
    // A pause, then the window size and every pending setting written: the text of what could not be
    // saved, or nothing.
    QCoro::Task<std::optional<QString>> exitWork();

Q_SIGNALS:
    // Once, after the first frame has been drawn.
    void firstFrame();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onPaused();
    void onResumed();
    void followAppState();
    void showOnce();

    QPointer<AppState> m_appState;
    EditorKey* m_editorKey;
    Navigator* m_navigator;
    SnackBarHost* m_snackBarHost;
    AdminBanner* m_adminBanner;
    QTimer* m_resizeTimer;
    QPointer<AppHomePage> m_homePage;
    bool m_firstFrameSeen = false;
    bool m_showRequested = false;
};

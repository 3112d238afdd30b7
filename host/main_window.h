#pragma once

#include "engine_view_controller.h"
#include "host_options.h"

#include <QMainWindow>

#include <memory>

namespace Ui {
class MainWindow;
}

class LifecycleService;
class NotificationsService;
class SettingsStoreService;

// The main window, built from its interface description; its set-up installs the engine's view and
// the native services and starts the app.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(HostOptions options, QWidget* parent = nullptr);
    // Shuts the app down while its view still exists; pending settings reach the disk.
    ~MainWindow() override;

    // Null when the app library could not be loaded.
    EngineViewController* viewController() const { return m_viewController.get(); }
    LifecycleService* lifecycle() const { return m_lifecycle; }
    NotificationsService* notifications() const { return m_notifications; }
    bool startupFailed() const { return m_startupFailed; }
    // Shows the window once the app shows its content, or after the options' content wait: its first
    // frame is the app's, not an empty window drawn once more a moment later. It starts centred on the
    // screen that holds the pointer, wholly on that screen.
    void showWithContent();

public slots:
    // What the window's Quit does (the app saves what it must, then the process ends): for a request
    // from outside the window, such as a termination signal.
    void requestQuit();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Once, right after the interface description is loaded.
    void awakeFromNib();
    void registerServices();
    // Once, after the window's first frame.
    void addApplicationMenu();
    void failStartup(const QString& message);
    // The app agreed to exit (or did not answer in time).
    void exitNow();

    HostOptions m_options;
    std::unique_ptr<Ui::MainWindow> m_ui;
    std::unique_ptr<EngineViewController> m_viewController;
    LifecycleService* m_lifecycle = nullptr;
    NotificationsService* m_notifications = nullptr;
    SettingsStoreService* m_settings = nullptr;
    bool m_exitAllowed = false;
    bool m_startupFailed = false;
    bool m_showRequested = false;
    // Shown, and the window manager's frame not yet known.
    bool m_framePending = false;
    bool m_menuScheduled = false;
};

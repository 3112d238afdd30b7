#include "main_window.h"

#include "ui_main_window.h"
#include "window_placement.h"

#include "services/app_info_service.h"
#include "services/device_info_service.h"
#include "services/file_panels_service.h"
#include "services/lifecycle_service.h"
#include "services/module_service.h"
#include "services/notifications_service.h"
#include "services/settings_store_service.h"
#include "services/share_service.h"
#include "services/timezone_service.h"
#include "services/url_launcher_service.h"
#include "services/window_service.h"

#include "engine/channels.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <utility>

MainWindow::MainWindow(HostOptions options, QWidget* parent)
    : QMainWindow(parent)
    , m_options(std::move(options))
    , m_ui(std::make_unique<Ui::MainWindow>())
{
    m_ui->setupUi(this);
    connect(m_ui->actionQuit, &QAction::triggered, this, &QWidget::close);
    // Quit and its shortcut belong to the window; the application menu that holds it comes after the first
    // frame (addApplicationMenu).
    addAction(m_ui->actionQuit);
    awakeFromNib();
}

MainWindow::~MainWindow()
{
    if (m_viewController)
        m_viewController->shutdownApp();
    if (m_settings)
        m_settings->flushNow();
}

void MainWindow::awakeFromNib()
{
    try {
        m_viewController = std::make_unique<EngineViewController>(*m_options.appLoader);
    } catch (const AppLoadError& e) {
        failStartup(QString::fromStdString(e.what()));
        return;
    }

    // Installing the content would otherwise resize the window.
    const QRect frame = geometry();
    m_ui->contentLayout->addWidget(m_viewController->view());
    setGeometry(frame);
    update();

    registerServices();
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { m_lifecycle->applicationStateChanged(state); });

    try {
        m_viewController->startApp();
    } catch (const AppLoadError& e) {
        failStartup(QString::fromStdString(e.what()));
    }
}

void MainWindow::showWithContent()
{
    const auto showOnce = [this] {
        if (m_startupFailed || std::exchange(m_showRequested, true))
            return;
        placeCentred(this, screenWithPointer());
        m_framePending = true;
        show();
        // Without a window manager nobody gives the new window the keyboard, and its shortcuts wait
        // for that.
        activateWindow();
    };
    if (m_viewController)
        connect(m_viewController.get(), &EngineViewController::contentShown, this, showOnce);
    QTimer::singleShot(m_options.contentWait, this, showOnce);
}

void MainWindow::addApplicationMenu()
{
    // The one-item menu shows only where the platform has a menu bar of its own; inside the window it would
    // be a strip above an app bar with the same title. A menu bar is made with its fonts, style and icons,
    // which the first frame does not need.
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menuBar"));
    QMenu* menu = bar->addMenu(tr("&The Brambleworx"));
    menu->setObjectName(QStringLiteral("applicationMenu"));
    menu->addAction(m_ui->actionQuit);
    setMenuBar(bar);
    if (!bar->isNativeMenuBar())
        bar->hide();
}

void MainWindow::registerServices()
{
    namespace channels = engine::channels;
    engine::ServiceRegistry& registry = m_viewController->registry();
    engine::ChannelEndpoint* endpoint = m_viewController->endpoint();

    // Audio and the keyring load their libraries at their first call.
    registry.registerService(channels::Audio, std::make_unique<ModuleService>(QStringLiteral("libbrambleworx_audio.so"),
                                                                              0, m_options.moduleFolder));
    registry.registerService(channels::DeviceInfo, std::make_unique<DeviceInfoService>());
    registry.registerService(channels::FilePanels, std::make_unique<FilePanelsService>(this));
    auto notifications = std::make_unique<NotificationsService>(endpoint);
    m_notifications = notifications.get();
    registry.registerService(channels::Notifications, std::move(notifications));
    registry.registerService(channels::TimeZone, std::make_unique<TimeZoneService>());
    registry.registerService(channels::AppInfo, std::make_unique<AppInfoService>());
    registry.registerService(channels::Share, std::make_unique<ShareService>());
    auto settings = std::make_unique<SettingsStoreService>(m_options.settingsFolder);
    m_settings = settings.get();
    registry.registerService(channels::Settings, std::move(settings));
    registry.registerNothing(channels::Sqlite);
    registry.registerService(channels::UrlLauncher, std::make_unique<UrlLauncherService>(m_options.urlOpener));
    registry.registerService(channels::Window, std::make_unique<WindowService>(this));

    registry.registerService(channels::Credentials,
                             std::make_unique<ModuleService>(QStringLiteral("libbrambleworx_keychain.so"),
                                                             qint64(m_options.keyringTimeout.count()),
                                                             m_options.moduleFolder));
    auto lifecycle = std::make_unique<LifecycleService>(
        endpoint, [this] { exitNow(); }, [this](const QString& message) { failStartup(message); },
        m_options.exitTimeout);
    m_lifecycle = lifecycle.get();
    registry.registerService(channels::Lifecycle, std::move(lifecycle));
}

void MainWindow::requestQuit()
{
    m_ui->actionQuit->trigger();
}

void MainWindow::failStartup(const QString& message)
{
    m_startupFailed = true;
    m_options.reportFatal(message);
}

void MainWindow::exitNow()
{
    m_exitAllowed = true;
    // The app has told the user already when it could; this line is for a quit it did not answer.
    if (m_settings && !m_settings->flushNow())
        qWarning("%s", qPrintable(m_settings->lastWriteError()));
    close();
    m_options.quit();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Without a running app there is nobody to ask.
    if (m_exitAllowed || m_startupFailed || !m_viewController || !m_viewController->appStarted()) {
        event->accept();
        return;
    }
    event->ignore();
    m_lifecycle->requestExit();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !m_lifecycle)
        return;
    if (isMinimized())
        m_lifecycle->windowHidden();
    else if (isVisible())
        m_lifecycle->windowShown();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_lifecycle && !isMinimized())
        m_lifecycle->windowShown();
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    // A turn after the paint pass, behind what the pass queued for itself.
    if (!std::exchange(m_menuScheduled, true))
        QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, &MainWindow::addApplicationMenu); });
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // A window manager frames the window after it is shown: it is placed again with its frame, which
    // would otherwise hang below the centre or past the screen's edge.
    if (!m_framePending || frameGeometry() == geometry())
        return;
    m_framePending = false;
    placeCentred(this, screen());
}

void MainWindow::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    if (m_lifecycle)
        m_lifecycle->windowHidden();
}

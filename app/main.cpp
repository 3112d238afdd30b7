#include "main.h"

#include "database/app_database.h"
#include "domain/detached_task.h"
#include "domain/timezone_utils.h"
#include "engine/channel_client.h"
#include "engine/channels.h"
#include "operations/app_connection.h"
#include "screens/root_view.h"
#include "services/app_lifecycle.h"
#include "services/app_state.h"
#include "services/desktop/notification_manager.h"
#include "services/desktop/window_frame.h"
#include "services/files/auto_backup_service.h"
#include "services/platform/notification_service.h"
#include "services/seams/app_snack_bar.h"
#include "services/settings/settings_manager.h"
#include "services/settings/settings_write_status.h"
#include "services/sync/sync_scheduler.h"
#include "services/work/background_work.h"
#include "widgets/app_messages.h"
#include "widgets/kit/app_scroll_behavior.h"
#include "widgets/kit/app_theme.h"

#include <QApplication>
#include <QLayout>
#include <QLocale>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

namespace {

const QString kWindowTitle = QStringLiteral("The Brambleworx");
const char kNoNotificationManager[] = "AlarmPollingService not initialized!";
constexpr int kMinimumWindowSide = 400;
// The window shows with the home page's first content; a slow read shows its progress after this.
constexpr std::chrono::milliseconds kFirstContentWait{500};

// Started and not awaited: the window's title and minimum size may land after later steps.
void fireAndForget(QString method, engine::ValueMap args)
{
    [](QString m, engine::ValueMap a) -> QCoro::Task<void> {
        try {
            co_await engine::ChannelClient::invoke(engine::channels::Window, m, std::move(a));
        } catch (const std::exception&) {
        }
    }(std::move(method), std::move(args));
}

} // namespace

AppComposition::AppComposition(QWidget* contentParent)
    : m_contentParent(contentParent)
{
}

AppComposition::~AppComposition()
{
    NotificationService::setTapHandler({});
    // A backup under way ends here, its file left as it was; the next start backs up again.
    BackgroundWork::stopAll();
    AutoBackupService::instance().stop();
    // The root view belongs to the host's window but is made of this library's classes.
    delete m_rootView.data();
}

void AppComposition::setDataFolders(QString appSupportFolder, QString documentsFolder)
{
    m_appSupportFolder = std::move(appSupportFolder);
    m_documentsFolder = std::move(documentsFolder);
}

void AppComposition::onNotificationTap(std::optional<QString> payload)
{
    if (!m_appState) {
        m_earlyTaps.push_back(std::move(payload));
        return;
    }
    runDetached(handleNotificationTap(m_appState.get(), std::move(payload)));
}

QCoro::Task<void> AppComposition::main()
{
    // The toolkit: US English whatever the system's locale, and the app's theme.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        applyAppTheme(*app);
        AppScrollBehavior::install(*app);
    }
    m_lifecycle = std::make_unique<AppLifecycle>();

    // The window's title and smallest size.
    fireAndForget(QStringLiteral("setTitle"), engine::ValueMap{{QStringLiteral("title"), kWindowTitle}});
    fireAndForget(QStringLiteral("setMinimumSize"), engine::ValueMap{{QStringLiteral("width"), kMinimumWindowSide},
                                                                     {QStringLiteral("height"), kMinimumWindowSide}});

    // The first settings access: writes the missing defaults.
    co_await restoreWindowSize();

    // The zones, and the app zone from the system's.
    runDetached(TimeZoneUtils::initTimeZones());
    TimeZoneUtils::setAppZone(TimeZoneUtils::zoneOrUtc(co_await TimeZoneUtils::getLocalTimezone()));

    // Taps are taken from here on; they are handled once the application state exists.
    NotificationService::setTapHandler(
        [this](std::optional<QString> payload) { onNotificationTap(std::move(payload)); });
    co_await NotificationService::initialize();

    // The preferences the state starts with.
    const bool adminMode = co_await SettingsManager::isAdminMode();
    const QString timeFormat = co_await SettingsManager::getTimeFormat();

    // Nothing is opened until the first query.
    const QString appSupport =
        m_appSupportFolder.value_or(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    const QString documents =
        m_documentsFolder.value_or(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    auto database = std::make_unique<AppDatabase>(openAppConnection(appSupport, documents));

    m_appState = std::make_unique<AppState>(std::move(database));
    for (std::optional<QString>& payload : std::exchange(m_earlyTaps, {}))
        onNotificationTap(std::move(payload));

    m_appState->setAdminMode(adminMode);
    m_appState->setTimeFormat(timeFormat);

    // The alarm sounds.
    if (!NotificationManager::instance())
        throw std::runtime_error(kNoNotificationManager);
    co_await NotificationManager::instance()->initializeAlarmSoundTask();
    if (!NotificationManager::instance())
        throw std::runtime_error(kNoNotificationManager);
    co_await NotificationManager::instance()->initializeAlarmSoundAppt();

    // The first query: opens, creates or upgrades the database file.
    co_await m_appState->bootstrap();
    // The list and the editor that were open.
    co_await m_appState->restoreUiState();

    // A settings file that had to be moved aside is told once the window is up.
    std::optional<BrokenSettingsFile> brokenSettings;
    try {
        brokenSettings = co_await SettingsManager::brokenFile();
    } catch (const std::exception&) {
        // A host that cannot tell has nothing to tell.
    }

    // The root view fills the host's content area.
    QWidget* parent = m_contentParent.data();
    if (!parent)
        throw std::runtime_error("The host gave no window to show the app in.");
    m_rootView = new TheBrambleworx(m_appState.get(), m_lifecycle.get(), parent);
    if (!parent->layout()) {
        auto* layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    parent->layout()->addWidget(m_rootView);
    if (const std::optional<QString> problem = m_appState->database().importProblem()) {
        const QString text = *problem;
        QObject::connect(m_rootView, &TheBrambleworx::firstFrame, m_rootView,
                         [text] { runDetached(showAppDialog(QStringLiteral("Previous lists not imported"), text)); });
    }
    // The sync scheduler and the automatic backups (its first check not awaited) once the first frame is up: neither is
    // needed to draw it, and the sync's first question, to the keyring, or a backup that is due would hold it back.
    QObject::connect(m_rootView, &TheBrambleworx::firstFrame, m_appState.get(), [state = m_appState.get()] {
        state->syncScheduler().start();
        AutoBackupService::instance().start(state->database());
    });
    const std::optional<QString> diskFull = m_appState->database().diskFullAtOpen();
    QObject::connect(m_rootView, &TheBrambleworx::firstFrame, m_rootView, [brokenSettings, diskFull] {
        // Settings writes that failed before there was a window to say so, and a store read on a full disk.
        SettingsWriteStatus::showUntold();
        if (diskFull)
            AppSnackBar::show(*diskFull, true, AppSnackBar::kScreenDurationMs);
        if (brokenSettings)
            runDetached(showAppDialog(QStringLiteral("Settings file could not be used"), brokenSettings->message()));
    });
    m_rootView->showWhenReady(kFirstContentWait);
}

void startApp(AppComposition& app)
{
    [](AppComposition& composition) -> QCoro::Task<void> {
        try {
            co_await composition.main();
        } catch (const std::exception& e) {
            AppLifecycle::reportStartupFailure(QString::fromUtf8(e.what()));
        } catch (...) {
            AppLifecycle::reportStartupFailure(QStringLiteral("An unknown error stopped the start."));
        }
    }(app);
}

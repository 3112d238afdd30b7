#include "main.h"

#include "root_view.h"

#include "engine/channel_client.h"
#include "engine/channels.h"
#include "root_view.h"
#include "services/app_lifecycle.h"
#include "services/settings_manager.h"
#include "services/window_frame.h"
#include "util/timezone_utils.h"
#include "widgets/kit/app_scroll_behavior.h"
#include "widgets/kit/app_theme.h"

#include <QApplication>
#include <QLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace {

const QString kWindowTitle = QStringLiteral("The Brambleworx");
constexpr int kMinimumWindowSide = 400;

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

void startTimeZones()
{
    []() -> QCoro::Task<void> {
        try {
            co_await TimeZoneUtils::initTimeZones();
        } catch (const std::exception&) {
        }
    }();
}

} // namespace

AppComposition::AppComposition(QWidget* contentParent)
    : m_contentParent(contentParent)
{
}

AppComposition::~AppComposition()
{
    // The root view belongs to the host's window but is made of this library's classes.
    delete m_rootView.data();
}

QCoro::Task<void> AppComposition::main()
{
    // 1. The toolkit: US English whatever the system's locale, and the app's theme.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        applyAppTheme(*app);
        AppScrollBehavior::install(*app);
    }
    m_lifecycle = std::make_unique<AppLifecycle>();

    // 2, 3.
    fireAndForget(QStringLiteral("setTitle"), engine::ValueMap{{QStringLiteral("title"), kWindowTitle}});
    fireAndForget(QStringLiteral("setMinimumSize"), engine::ValueMap{{QStringLiteral("width"), kMinimumWindowSide},
                                                                     {QStringLiteral("height"), kMinimumWindowSide}});

    // 4. The first settings access: writes the missing defaults.
    co_await restoreWindowSize();

    // 5, 6.
    startTimeZones();
    TimeZoneUtils::setAppZone(TimeZoneUtils::zoneOrUtc(co_await TimeZoneUtils::getLocalTimezone()));

    // 8.
    const bool adminMode = co_await SettingsManager::isAdminMode();
    const QString timeFormat = co_await SettingsManager::getTimeFormat();
    Q_UNUSED(timeFormat);

    // 17. The root view fills the host's content area.
    QWidget* parent = m_contentParent.data();
    if (!parent)
        throw std::runtime_error("The host gave no window to show the app in.");
    m_rootView = new TheBrambleworx(m_lifecycle.get(), parent);
    if (!parent->layout()) {
        auto* layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    parent->layout()->addWidget(m_rootView);
    m_rootView->setAdminMode(adminMode);
    m_rootView->show();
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

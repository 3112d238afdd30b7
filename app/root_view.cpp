/*
 * Root widget of the app. It makes the navigator, snack bar host and dialog prompter reachable
 * app-wide, then pushes a placeholder home page. It keeps the window size in settings in three
 * ways: a one-second single-shot timer saves once resizing settles, the first paint triggers a
 * restore, and exit saves and flushes settings. When a lifecycle object is given, its pause signal
 * runs pauseWork, and its exit handler runs exitWork, or only flushes settings if this widget is
 * already gone.
 */
#include "root_view.h"

#include "models/editor_key.h"
#include "services/app_lifecycle.h"
#include "services/settings_manager.h"
#include "services/window_frame.h"
#include "widgets/dialog_prompter.h"
#include "widgets/kit/admin_banner.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/navigator.h"
#include "widgets/kit/snack_bar_host.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Quiet period after the last resize before the size is saved.
constexpr int kResizeSaveDelayMs = 1000;

// Starts the work without awaiting it. Any std::exception it throws is caught and dropped, so a
// failed save or restore ends without reaching the caller.
void runDetached(QCoro::Task<void> (*work)())
{
    [](QCoro::Task<void> (*w)()) -> QCoro::Task<void> {
        try {
            co_await w();
        } catch (const std::exception&) {
        }
    }(work);
}

} // namespace

TheBrambleworx::TheBrambleworx(AppLifecycle* lifecycle, QWidget* parent)
    : QWidget(parent)
    , m_editorKey(new EditorKey)
    , m_navigator(new Navigator(this, this))
    , m_snackBarHost(new SnackBarHost(this))
    , m_adminBanner(new AdminBanner(this))
    , m_resizeTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("rootView"));
    // The destructor installs nulls again, so the app-wide keys point at these children only while
    // this widget lives.
    AppKeys::install(m_navigator, m_snackBarHost);
    Prompter::install(new DialogPrompter(this));

    auto* home = new QLabel(QStringLiteral("The Brambleworx"));
    home->setObjectName(QStringLiteral("homePlaceholder"));
    home->setAlignment(Qt::AlignCenter);
    m_navigator->push(home);

    // Each resize restarts this timer, so only the last size of a drag is saved: resizes at 0, 400
    // and 900 ms give one save at 1900 ms.
    m_resizeTimer->setSingleShot(true);
    m_resizeTimer->setInterval(kResizeSaveDelayMs);
    connect(m_resizeTimer, &QTimer::timeout, this, [] { runDetached(&saveWindowSize); });

    if (lifecycle) {
        connect(lifecycle, &AppLifecycle::paused, this, &TheBrambleworx::onPaused);
        connect(lifecycle, &AppLifecycle::resumed, this, &TheBrambleworx::onResumed);
        // The exit handler can run after this widget is deleted. The guard then falls back to
        // flushing settings without touching the widget.
        QPointer<TheBrambleworx> self(this);
        lifecycle->setExitHandler([self]() -> QCoro::Task<void> {
            if (self)
                co_await self->exitWork();
            else
                co_await SettingsManager::flush();
        });
    }
    // The size is applied again once the first frame is up.
    connect(this, &TheBrambleworx::firstFrame, this, [] { runDetached(&restoreWindowSize); });
}

TheBrambleworx::~TheBrambleworx()
{
    // Clears the app-wide navigator, snack bar host and prompter before the children they point at
    // are destroyed.
    AppKeys::install(nullptr, nullptr);
    Prompter::install(nullptr);
    // The editor key is held as a raw pointer and owned here.
    delete m_editorKey;
}

void TheBrambleworx::setAdminMode(bool on)
{
    m_adminBanner->setActive(on);
}

bool TheBrambleworx::adminBannerShown() const
{
    return m_adminBanner->isActive();
}

QCoro::Task<void> TheBrambleworx::pauseWork()
{
    // Finishes at once. Both onPaused and exitWork await it.
    co_return;
}

QCoro::Task<void> TheBrambleworx::exitWork()
{
    // On the desktop quitting is how the user leaves: do what a pause does, then keep the size.
    QPointer<TheBrambleworx> self(this);
    co_await pauseWork();
    // The widget may be gone after the await. Stopping the timer keeps a pending timed save from
    // running after the exit save.
    if (self)
        self->m_resizeTimer->stop();
    co_await saveWindowSize();
    // Settings are flushed last, after the size has been written.
    co_await SettingsManager::flush();
}

void TheBrambleworx::onPaused()
{
    QPointer<TheBrambleworx> self(this);
    // Fire and forget: the pause cannot make the lifecycle signal wait, and its exceptions are
    // dropped.
    [](QPointer<TheBrambleworx> view) -> QCoro::Task<void> {
        try {
            if (view)
                co_await view->pauseWork();
        } catch (const std::exception&) {
        }
    }(self);
}

void TheBrambleworx::onResumed()
{
}

void TheBrambleworx::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Restarts the countdown on every resize.
    m_resizeTimer->start();
}

void TheBrambleworx::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // Only the first paint counts. The zero-delay timer emits firstFrame on the next event-loop
    // turn, after this paint has finished.
    if (!m_firstFrameSeen) {
        m_firstFrameSeen = true;
        QTimer::singleShot(0, this, &TheBrambleworx::firstFrame);
    }
}

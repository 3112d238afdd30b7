#include "screens/root_view.h"

#include "domain/detached_task.h"
#include "engine/channel_client.h"
#include "presentation/editor_key.h"
#include "screens/editor_pickers.h"
#include "screens/home_page.h"
#include "services/animation/entry_fades.h"
#include "services/app_lifecycle.h"
#include "services/app_state.h"
#include "services/desktop/window_frame.h"
#include "services/files/auto_backup_service.h"
#include "services/seams/app_snack_bar.h"
#include "services/seams/long_work_display.h"
#include "services/settings/settings_manager.h"
#include "services/sync/sync_scheduler.h"
#include "widgets/account_dialogs.h"
#include "widgets/animation_overlay.h"
#include "widgets/app_messages.h"
#include "widgets/dialog_prompter.h"
#include "widgets/kit/admin_banner.h"
#include "widgets/kit/app_keys.h"
#include "widgets/kit/hidden_layout.h"
#include "widgets/kit/navigator.h"
#include "widgets/kit/snack_bar_host.h"
#include "widgets/kit/work_indicator.h"
#include "widgets/task_card.h"
#include "widgets/window_dialogs.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

WindowDialogs& windowDialogs()
{
    static WindowDialogs dialogs;
    return dialogs;
}

WindowAccountPrompts& windowAccountPrompts()
{
    static WindowAccountPrompts prompts;
    return prompts;
}

constexpr int kResizeSaveDelayMs = 1000;

// The text of the work's failure, or nothing when it succeeded.
QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<void> work)
{
    try {
        co_await std::move(work);
    } catch (const engine::ChannelError& e) {
        co_return e.message();
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

} // namespace

namespace {

// What waits for a frame runs a turn after the paint pass, behind what the pass queued for itself: it
// does not hold up the frame's own end.
template <class Work>
void afterPaintPass(QObject* context, Work work)
{
    QTimer::singleShot(0, context, [context, work = std::move(work)] { QTimer::singleShot(0, context, work); });
}

// Marks the first frame as awaited before any part of the view is made.
QWidget* awaitingFirstFrame(QWidget* parent)
{
    PostFrameCallbacks::setFirstFrameAwaited(true);
    return parent;
}

} // namespace

TheBrambleworx::TheBrambleworx(AppState* appState, AppLifecycle* lifecycle, QWidget* parent)
    : QWidget(awaitingFirstFrame(parent))
    , m_appState(appState)
    , m_editorKey(new EditorKey)
    , m_navigator(new Navigator(this, this))
    , m_snackBarHost(new SnackBarHost(this))
    , m_adminBanner(new AdminBanner(this))
    , m_resizeTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("rootView"));
    AppKeys::install(m_navigator, m_snackBarHost);
    Prompter::install(new DialogPrompter(this));
    AppDialogs::install(&windowDialogs());
    AccountPrompts::install(&windowAccountPrompts());
    installAppSnackBarSink();
    // Long work the user asked for shows over the pages while it runs. Work that blocks input leaves no
    // dialog open above the window: the window's scrim cannot cover one.
    auto* workIndicator = new WorkIndicator(this);
    LongWorkDisplay::install([indicator = QPointer<WorkIndicator>(workIndicator),
                              navigator = m_navigator](const LongWorkDisplay::Work& work) -> std::function<void()> {
        if (!indicator)
            return {};
        std::function<void()> end = indicator->show(work);
        if (work.blocksInput)
            navigator->closeDialogs();
        return end;
    });
    AnimationStage::install(new AnimationOverlay(this));
    TaskEditorPickers::install(dialogTaskEditorPickers());

    m_homePage = new AppHomePage(appState, m_editorKey);
    m_navigator->push(m_homePage);

    qApp->installEventFilter(this);
    m_resizeTimer->setSingleShot(true);
    m_resizeTimer->setInterval(kResizeSaveDelayMs);
    connect(m_resizeTimer, &QTimer::timeout, this, [] { runDetached(saveWindowSize()); });

    if (lifecycle) {
        connect(lifecycle, &AppLifecycle::paused, this, &TheBrambleworx::onPaused);
        connect(lifecycle, &AppLifecycle::resumed, this, &TheBrambleworx::onResumed);
        QPointer<TheBrambleworx> self(this);
        lifecycle->setExitHandler([self]() -> QCoro::Task<std::optional<QString>> {
            if (self)
                co_return co_await self->exitWork();
            co_return co_await failureOf(SettingsManager::flush());
        });
    }
    // The size is applied again once the first frame is up.
    connect(this, &TheBrambleworx::firstFrame, this, [] { runDetached(restoreWindowSize()); });

    if (m_appState) {
        connect(m_appState, &AppState::changed, this, &TheBrambleworx::followAppState);
        // An entry whose card is not on screen is written at once, without its fade.
        m_appState->entryFades().setShownCheck([this](const QString& entryId) { return showsCardOf(this, entryId); });
    }
    followAppState();
}

TheBrambleworx::~TheBrambleworx()
{
    if (!m_firstFrameSeen)
        PostFrameCallbacks::setFirstFrameAwaited(false);
    if (m_appState)
        m_appState->entryFades().setShownCheck({});
    AppKeys::install(nullptr, nullptr);
    Prompter::install(nullptr);
    AppDialogs::install(nullptr);
    AccountPrompts::install(nullptr);
    TaskEditorPickers::install({});
    AppSnackBar::install({});
    LongWorkDisplay::install({});
    delete m_editorKey;
}

AppState* TheBrambleworx::appState() const
{
    return m_appState.data();
}

void TheBrambleworx::followAppState()
{
    m_adminBanner->setActive(m_appState && m_appState->adminMode());
}

bool TheBrambleworx::adminBannerShown() const
{
    return m_adminBanner->isActive();
}

void TheBrambleworx::showWhenReady(std::chrono::milliseconds atTheLatest)
{
    layOutHidden(window());
    if (!m_homePage || !m_homePage->isWaiting()) {
        showOnce();
        return;
    }
    connect(m_homePage, &AppHomePage::contentRebuilt, this, [this] {
        if (m_homePage && !m_homePage->isWaiting())
            showOnce();
    });
    QTimer::singleShot(atTheLatest, this, &TheBrambleworx::showOnce);
}

void TheBrambleworx::showOnce()
{
    if (std::exchange(m_showRequested, true))
        return;
    if (m_homePage)
        disconnect(m_homePage, &AppHomePage::contentRebuilt, this, nullptr);
    show();
    // What was laid out and updated while hidden settles before the first frame: that frame stays as
    // it is drawn instead of being drawn again at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

QCoro::Task<void> TheBrambleworx::pauseWork()
{
    if (!m_appState)
        co_return;
    const QPointer<AppState> state = m_appState;
    // Started first, awaited last: the scheduler stops whether or not there is a draft to write.
    std::optional<QCoro::Task<void>> saving;
    if (EditorFormState* editor = m_editorKey->currentState())
        saving.emplace(state->persistUiState(editor->getCurrentTaskEditorData()));
    state->syncScheduler().stop();
    if (saving)
        co_await std::move(*saving);
}

QCoro::Task<std::optional<QString>> TheBrambleworx::exitWork()
{
    // On the desktop quitting is how the user leaves: do what a pause does, then keep the size.
    QPointer<TheBrambleworx> self(this);
    std::optional<QString> failure = co_await failureOf(pauseWork());
    if (self)
        self->m_resizeTimer->stop();
    co_await saveWindowSize();
    // Whatever is still pending reaches the disk here, or the failure says why not.
    const std::optional<QString> flushFailure = co_await failureOf(SettingsManager::flush());
    co_return failure ? failure : flushFailure;
}

void TheBrambleworx::onPaused()
{
    runDetached(pauseWork());
}

void TheBrambleworx::onResumed()
{
    if (!m_appState)
        return;
    m_appState->syncScheduler().start();
    runDetached(AutoBackupService::instance().maybeAutoBackup(m_appState->database()));
}

void TheBrambleworx::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_resizeTimer->start();
}

bool TheBrambleworx::eventFilter(QObject* watched, QEvent* event)
{
    // A frame is a paint of this view or of anything inside it: the pages on top are opaque, so this
    // view itself may never be painted.
    if (event->type() == QEvent::Paint) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == this || isAncestorOf(widget))) {
            if (!m_firstFrameSeen) {
                m_firstFrameSeen = true;
                PostFrameCallbacks::setFirstFrameAwaited(false);
                afterPaintPass(this, [this] { emit firstFrame(); });
            }
            if (PostFrameCallbacks::hasPending())
                afterPaintPass(this, [] { PostFrameCallbacks::frameDrawn(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

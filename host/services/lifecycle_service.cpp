/*
 * Turns window and application events into lifecycle notifications for the app, and runs the exit
 * handshake. requestExit asks the app once and starts a timer. finishExit calls the quit callback
 * only once, reached by an "exit" answer, a failed call, the timer or the app's quit method. Once
 * quitting has begun, nothing more is sent.
 */
#include "lifecycle_service.h"

#include "engine/channels.h"

LifecycleService::LifecycleService(engine::ChannelEndpoint* endpoint, std::function<void()> quit,
                                   FatalReporter reportFatal, std::chrono::milliseconds exitTimeout)
    : m_endpoint(endpoint)
    , m_quit(std::move(quit))
    , m_reportFatal(std::move(reportFatal))
{
    m_exitTimer.setSingleShot(true);
    m_exitTimer.setInterval(exitTimeout);
    // Firing means the app did not answer in time, so the exit goes ahead rather than waiting
    // forever.
    QObject::connect(&m_exitTimer, &QTimer::timeout, [this] { finishExit(); });

    addMethod(QStringLiteral("startupFailed"), [this](const engine::Value& args, engine::Responder respond) {
        QString message = args[u"message"].toString();
        if (message.isEmpty())
            message = QStringLiteral("The app failed to start.");
        respond(engine::Reply::success());
        m_reportFatal(message);
    });

    // The user confirmed in the app that they quit although something could not be saved.
    addMethod(QStringLiteral("quit"), [this](const engine::Value&, engine::Responder respond) {
        respond(engine::Reply::success());
        finishExit();
    });
}

void LifecycleService::windowHidden()
{
    // Only a change is sent: a window minimised and then hidden gives one "paused".
    if (m_paused || m_quitting)
        return;
    m_paused = true;
    sendState(QStringLiteral("paused"));
}

void LifecycleService::windowShown()
{
    if (!m_paused || m_quitting)
        return;
    m_paused = false;
    sendState(QStringLiteral("resumed"));
}

void LifecycleService::applicationStateChanged(Qt::ApplicationState state)
{
    if (m_quitting)
        return;
    // X11 knows only these two; minimising is reported by the window itself.
    if (state == Qt::ApplicationActive)
        sendState(QStringLiteral("active"));
    else if (state == Qt::ApplicationInactive)
        sendState(QStringLiteral("inactive"));
}

void LifecycleService::requestExit()
{
    if (m_exitPending || m_quitting)
        return;
    // Set before the call, so a second request while the app is still answering is dropped by the
    // check above.
    m_exitPending = true;
    m_exitTimer.start();
    m_endpoint->call(engine::channels::Lifecycle,
                     engine::MethodCall{QStringLiteral("exitRequested"), engine::ValueMap{}},
                     [this, alive = std::weak_ptr<bool>(m_alive)](const engine::Reply& reply) {
                         // The timer may already have quit, which clears m_exitPending. The weak
                         // pointer catches a reply that arrives after this service is gone.
                         if (alive.expired() || !m_exitPending)
                             return;
                         // Any other answer keeps the application running; a failed call cannot hold it.
                         if (reply.isSuccess() && reply.value.toString() != QLatin1String("exit")) {
                             // For example, an answer of "stay" cancels the exit and its timer,
                             // and a later requestExit asks again.
                             m_exitPending = false;
                             m_exitTimer.stop();
                             return;
                         }
                         finishExit();
                     });
}

void LifecycleService::sendState(const QString& state)
{
    m_endpoint->notify(
        engine::channels::Lifecycle,
        engine::MethodCall{QStringLiteral("stateChanged"), engine::ValueMap{{QStringLiteral("state"), state}}});
}

void LifecycleService::finishExit()
{
    if (m_quitting)
        return;
    // Set first, so a timer or reply arriving later cannot call m_quit a second time.
    m_quitting = true;
    m_exitPending = false;
    m_exitTimer.stop();
    m_quit();
}

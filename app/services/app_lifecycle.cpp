/*
 * Connects the app to the host's lifecycle channel. The constructor installs a handler that turns
 * "stateChanged" calls into the stateChanged, paused and resumed signals, and passes
 * "exitRequested" to answerExitRequest. That coroutine runs the exit handler's final saves and
 * answers "exit" when nothing failed. Otherwise it answers "stay", asks the user through the
 * Prompter whether to quit anyway, and sends the host a "quit" notification only on yes.
 * m_askingToQuit stops a second exit request from opening a second question while one is showing.
 */
#include "services/app_lifecycle.h"

#include "engine/channel_client.h"
#include "engine/channels.h"
#include "services/seams/prompter.h"

#include <QPointer>

namespace {

// The prompt's results; kStay is also the dismiss result, so only an explicit "Quit anyway" makes
// quitAnyway return true.
enum QuitAnswer { kStay, kQuit };

// Whether the user quits although something could not be saved.
QCoro::Task<bool> quitAnyway(QString failure)
{
    PromptRequest request;
    request.title = QStringLiteral("Not everything was saved");
    request.text = failure + QStringLiteral("\n\nIf you quit now, what was not saved is lost.");
    // The first button has the focus: Enter keeps the app open.
    PromptButton quit{QStringLiteral("Quit anyway"), kQuit};
    quit.destructive = true;
    request.buttons = {PromptButton{QStringLiteral("Cancel"), kStay}, quit};
    request.dismissResult = kStay;
    co_return co_await Prompter::instance().ask(std::move(request)) == kQuit;
}

} // namespace

AppLifecycle::AppLifecycle(QObject* parent)
    : QObject(parent)
{
    // The lambda captures a QPointer instead of this, so a call that arrives after the object is
    // destroyed finds it null and answers "exit" instead of using a dead object.
    QPointer<AppLifecycle> self(this);
    engine::ChannelClient::setHandler(engine::channels::Lifecycle,
                                      [self](const engine::MethodCall& call, engine::Responder respond) {
                                          if (!self) {
                                              respond(engine::Reply::success(QStringLiteral("exit")));
                                              return;
                                          }
                                          // Any other state string still emits stateChanged, but
                                          // neither paused nor resumed.
                                          if (call.method == QLatin1String("stateChanged")) {
                                              const QString state = call.args["state"].toString();
                                              Q_EMIT self->stateChanged(state);
                                              if (state == QLatin1String("paused"))
                                                  Q_EMIT self->paused();
                                              else if (state == QLatin1String("resumed"))
                                                  Q_EMIT self->resumed();
                                              respond(engine::Reply::success());
                                          } else if (call.method == QLatin1String("exitRequested")) {
                                              // The responder is moved into the coroutine and the
                                              // handler returns without waiting; the coroutine
                                              // sends the reply itself once the saves are done.
                                              self->answerExitRequest(std::move(respond));
                                          } else {
                                              // Unknown methods on the channel get a
                                              // not-implemented reply.
                                              respond(engine::Reply::notImplemented());
                                          }
                                      });
}

QCoro::Task<void> AppLifecycle::answerExitRequest(engine::Responder respond)
{
    // The object can be destroyed while the saves or the prompt are pending, so every use after a
    // co_await goes through self.
    QPointer<AppLifecycle> self(this);
    // A copy of the handler stays alive across the await even if setExitHandler replaces the
    // member meanwhile.
    ExitHandler handler = m_exitHandler;
    std::optional<QString> failure;
    try {
        if (handler)
            failure = co_await handler();
    } catch (const std::exception& e) {
        // A thrown save counts as a failure with its what() text, so the user is asked instead of
        // losing data silently.
        failure = QString::fromUtf8(e.what());
    }
    // No failure (including no handler set), or the object already gone: the host may exit.
    if (!failure || !self) {
        respond(engine::Reply::success(QStringLiteral("exit")));
        co_return;
    }
    // Answered before asking: the host would otherwise quit when its wait for the answer runs out.
    respond(engine::Reply::success(QStringLiteral("stay")));
    // A repeated exit request while the question is open is answered "stay" without a second
    // prompt.
    if (self->m_askingToQuit)
        co_return;
    self->m_askingToQuit = true;
    const bool quit = co_await quitAnyway(*failure);
    if (self)
        self->m_askingToQuit = false;
    // quitNow is static, so the host is still told to quit even if the object went away while the
    // prompt was open.
    if (quit)
        quitNow();
}

void AppLifecycle::setExitHandler(ExitHandler handler)
{
    m_exitHandler = std::move(handler);
}

void AppLifecycle::reportStartupFailure(const QString& message)
{
    engine::ChannelClient::notify(engine::channels::Lifecycle, QStringLiteral("startupFailed"),
                                  engine::ValueMap{{QStringLiteral("message"), message}});
}

void AppLifecycle::quitNow()
{
    engine::ChannelClient::notify(engine::channels::Lifecycle, QStringLiteral("quit"));
}

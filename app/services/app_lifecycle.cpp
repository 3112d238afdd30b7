#include "services/app_lifecycle.h"

#include "engine/channel_client.h"
#include "engine/channels.h"

#include <QPointer>

AppLifecycle::AppLifecycle(QObject* parent)
    : QObject(parent)
{
    QPointer<AppLifecycle> self(this);
    engine::ChannelClient::setHandler(engine::channels::Lifecycle, [self](const engine::MethodCall& call,
                                                                          engine::Responder respond) {
        if (!self) {
            respond(engine::Reply::success(QStringLiteral("exit")));
            return;
        }
        if (call.method == QLatin1String("stateChanged")) {
            const QString state = call.args["state"].toString();
            Q_EMIT self->stateChanged(state);
            if (state == QLatin1String("paused"))
                Q_EMIT self->paused();
            else if (state == QLatin1String("resumed"))
                Q_EMIT self->resumed();
            respond(engine::Reply::success());
        } else if (call.method == QLatin1String("exitRequested")) {
            auto handler = self->m_exitHandler;
            [](std::function<QCoro::Task<void>()> handler, engine::Responder respond) -> QCoro::Task<void> {
                try {
                    if (handler)
                        co_await handler();
                } catch (const std::exception&) {
                    // Whatever failed, the user asked to quit.
                }
                respond(engine::Reply::success(QStringLiteral("exit")));
            }(std::move(handler), std::move(respond));
        } else {
            respond(engine::Reply::notImplemented());
        }
    });
}

void AppLifecycle::setExitHandler(std::function<QCoro::Task<void>()> handler)
{
    m_exitHandler = std::move(handler);
}

void AppLifecycle::reportStartupFailure(const QString& message)
{
    engine::ChannelClient::notify(engine::channels::Lifecycle, QStringLiteral("startupFailed"),
                                  engine::ValueMap{{QStringLiteral("message"), message}});
}

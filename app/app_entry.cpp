// The app library's one exported entry: the host hands over its callbacks and the widget to live in.

#include "engine/c_boundary.h"
#include "engine/channel_client.h"
#include "main.h"
#include "screens/root_view.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace {

class AppRuntime {
public:
    explicit AppRuntime(const BwHostApi& host)
        : m_host(host)
        , m_endpoint([this](const QString& channel, BwMessageKind kind, quint64 id, const QByteArray& bytes) {
            const QByteArray name = channel.toUtf8();
            m_host.send(m_host.context, name.constData(), kind, id, reinterpret_cast<const uint8_t*>(bytes.constData()),
                        size_t(bytes.size()));
        })
    {
        engine::ChannelClient::install(&m_endpoint);
    }

    ~AppRuntime()
    {
        // What still waits on the host is answered while the objects waiting are there; nothing reaches
        // the host from here on.
        m_endpoint.close();
        // Widgets of this library must be gone before it can be unloaded.
        m_app.reset();
        engine::ChannelClient::install(nullptr);
    }

    engine::ChannelEndpoint& endpoint() { return m_endpoint; }
    QWidget* contentParent() const { return static_cast<QWidget*>(m_host.contentParent); }
    std::unique_ptr<AppComposition>& app() { return m_app; }

private:
    BwHostApi m_host;
    engine::ChannelEndpoint m_endpoint;
    std::unique_ptr<AppComposition> m_app;
};

void deliver(void* context, const char* channel, uint32_t kind, uint64_t id, const uint8_t* data, size_t size)
{
    auto* runtime = static_cast<AppRuntime*>(context);
    runtime->endpoint().receive(QString::fromUtf8(channel), BwMessageKind(kind), id,
                                QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
}

void shutdown(void* context)
{
    delete static_cast<AppRuntime*>(context);
}

} // namespace

extern "C" Q_DECL_EXPORT int brambleworx_app_start(const BwHostApi* host, BwAppApi* app)
{
    if (!host || !app || host->abiVersion != BRAMBLEWORX_ABI_VERSION || !host->send)
        return 1;
    auto* runtime = new AppRuntime(*host);
    app->abiVersion = BRAMBLEWORX_ABI_VERSION;
    app->context = runtime;
    app->deliver = &deliver;
    app->shutdown = &shutdown;
    runtime->app() = std::make_unique<AppComposition>(runtime->contentParent());
    startApp(*runtime->app());
    return 0;
}

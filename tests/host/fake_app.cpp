/*
 * Implements the app library's side of the C boundary for host tests. The constructor publishes
 * the instance in a file-wide pointer, because the static start function the host calls has no
 * context argument. Start copies the host table and builds an endpoint whose outgoing messages
 * leave through the host's send. It then fills the app table with this object as context and the
 * static deliver and shutdown. Messages from the host on the lifecycle and notifications channels
 * are recorded for lookup, and calls toward the host fill a shared slot when their reply comes.
 */
#include "fake_app.h"

#include "engine/channels.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Set by each constructor so the static start can find the fake app the test built; only the most
// recently constructed instance is reachable.
FakeApp* g_current = nullptr;

} // namespace

FakeApp::FakeApp()
{
    g_current = this;
}

FakeApp::~FakeApp()
{
    // Clears the pointer only while it still names this object, so a newer instance stays
    // reachable.
    if (g_current == this)
        g_current = nullptr;
}

int FakeApp::start(const BwHostApi* host, BwAppApi* app)
{
    FakeApp* self = g_current;
    // Returns 1 when no fake app exists, the host table is null, or it reports another interface
    // version; the app table is then left unfilled.
    if (!self || !host || host->abiVersion != BRAMBLEWORX_ABI_VERSION)
        return 1;
    // The host table is copied, so the host's own storage need not outlive this call.
    self->m_host = *host;
    self->m_contentParent = static_cast<QWidget*>(host->contentParent);
    self->m_endpoint = std::make_unique<engine::ChannelEndpoint>(
        [self](const QString& channel, BwMessageKind kind, quint64 id, const QByteArray& bytes) {
            const QByteArray name = channel.toUtf8();
            self->m_host.send(self->m_host.context, name.constData(), kind, id,
                              reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        });
    // Only these two channels get handlers here, and everything the host sends on them is
    // recorded.
    for (const QString& channel : {engine::channels::Lifecycle, engine::channels::Notifications}) {
        self->m_endpoint->setHandler(channel,
                                     [self, channel](const engine::MethodCall& call, engine::Responder respond) {
                                         self->record(channel, call, std::move(respond));
                                     });
    }
    // The root widget is parented to the host's content area, so it appears as the app's content.
    if (self->m_createsRootWidget) {
        self->m_rootWidget = new QWidget(self->m_contentParent);
        self->m_rootWidget->setObjectName(QStringLiteral("fakeAppRoot"));
    }

    // Reports the configured version rather than the host's, so a test can make the host see a
    // mismatch.
    app->abiVersion = self->m_abiVersion;
    app->context = self;
    app->deliver = &FakeApp::deliver;
    app->shutdown = &FakeApp::shutdown;
    return 0;
}

void FakeApp::deliver(void* context, const char* channel, uint32_t kind, uint64_t id, const uint8_t* data, size_t size)
{
    auto* self = static_cast<FakeApp*>(context);
    self->m_endpoint->receive(QString::fromUtf8(channel), static_cast<BwMessageKind>(kind), id,
                              QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
}

void FakeApp::shutdown(void* context)
{
    auto* self = static_cast<FakeApp*>(context);
    self->m_shutDown = true;
    // Deleting the widget nulls m_rootWidget, since it is a QPointer, which is how tests observe
    // the release.
    delete self->m_rootWidget;
}

void FakeApp::record(const QString& channel, const engine::MethodCall& call, engine::Responder respond)
{
    m_received.push_back({channel, call.method, call.args});
    // Only exitRequested on the lifecycle channel is answered, and only when an answer is set;
    // every other recorded call stays unanswered.
    if (channel == engine::channels::Lifecycle && call.method == QLatin1String("exitRequested") && m_exitAnswer)
        respond(engine::Reply::success(*m_exitAnswer));
}

engine::Reply FakeApp::call(const QString& channel, const QString& method, engine::Value args)
{
    const auto reply = callLater(channel, method, std::move(args));
    // Runs the event loop for up to ten seconds; on timeout the expectation fails and a
    // test-timeout error reply is returned instead.
    EXPECT_TRUE(QTest::qWaitFor([&] { return reply->has_value(); }, 10000)) << qPrintable(channel + "." + method);
    return reply->value_or(engine::Reply::error(QStringLiteral("test-timeout"), QStringLiteral("no reply")));
}

std::shared_ptr<std::optional<engine::Reply>> FakeApp::callLater(const QString& channel, const QString& method,
                                                                 engine::Value args)
{
    // Shared so the slot outlives this call and the endpoint's callback can fill it later.
    auto reply = std::make_shared<std::optional<engine::Reply>>();
    m_endpoint->call(channel, engine::MethodCall{method, std::move(args)},
                     [reply](engine::Reply r) { *reply = std::move(r); });
    return reply;
}

void FakeApp::notify(const QString& channel, const QString& method, engine::Value args)
{
    m_endpoint->notify(channel, engine::MethodCall{method, std::move(args)});
}

std::vector<FakeApp::Received> FakeApp::received(const QString& channel, const QString& method) const
{
    std::vector<Received> found;
    for (const Received& r : m_received) {
        if (r.channel == channel && r.method == method)
            found.push_back(r);
    }
    return found;
}

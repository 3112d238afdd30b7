/*
 * Builds the test host. A registry on the host endpoint holds one fake per channel, and the app
 * endpoint is then installed in ChannelClient so app code reaches the fakes. Calls the other way
 * go out through the host endpoint, either with a callback or as a coroutine through
 * HostCallAwaiter. Teardown uninstalls the app endpoint only if it is still the installed one,
 * then destroys the app endpoint, the registry and the host endpoint in that order.
 */
#include "test_host.h"

#include "engine/channel_client.h"
#include "engine/channels.h"

#include <coroutine>

namespace ch = engine::channels;

namespace {

// Bridges a reply callback into a coroutine; replies arrive queued, so the caller is suspended first.
struct HostCallAwaiter {
    // The reply is held in the awaiter, so the callback can store it before resuming and
    // await_resume can move it out.
    engine::ChannelEndpoint* endpoint;
    QString channel;
    engine::MethodCall call;
    engine::Reply reply;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        endpoint->call(channel, call, [this, handle](engine::Reply r) {
            reply = std::move(r);
            // Resuming inside the callback runs the rest of the coroutine right there. The
            // captured this stays valid because the awaiter is a named local in callApp's frame.
            handle.resume();
        });
    }
    engine::Reply await_resume() { return std::move(reply); }
};

} // namespace

TestHost::TestHost()
{
    m_registry = std::make_unique<engine::ServiceRegistry>(m_endpoints.host.get());

    m_audio = add<FakeAudio>(ch::Audio);
    add<UnimplementedService>(ch::DeviceInfo);
    m_filePanels = add<FakeFilePanels>(ch::FilePanels);
    m_notifications = add<FakeNotifications>(ch::Notifications, m_endpoints.host.get());
    m_timeZone = add<FakeTimeZone>(ch::TimeZone);
    m_appInfo = add<FakeAppInfo>(ch::AppInfo);
    add<UnimplementedService>(ch::Share);
    m_settings = add<FakeSettingsStore>(ch::Settings);
    m_registry->registerNothing(ch::Sqlite);
    m_urlOpener = add<FakeUrlOpener>(ch::UrlLauncher);
    m_window = add<FakeWindow>(ch::Window);
    m_credentials = add<FakeCredentials>(ch::Credentials);
    m_lifecycle = add<FakeLifecycle>(ch::Lifecycle);

    engine::ChannelClient::install(m_endpoints.app.get());
}

TestHost::~TestHost()
{
    // Uninstalls only when this host's endpoint is still the installed one, so an endpoint
    // installed later by another host is left in place.
    if (engine::ChannelClient::endpoint() == m_endpoints.app.get())
        engine::ChannelClient::install(nullptr);
    // The app side goes first: its pending calls fail with "channel-closed" while the fakes still exist.
    m_endpoints.app.reset();
    m_registry.reset();
    m_endpoints.host.reset();
}

template <typename T, typename... Args>
T* TestHost::add(const QString& channel, Args&&... args)
{
    // The registry takes ownership. The raw pointer kept for the accessors stays valid until
    // m_registry is reset in the destructor.
    auto service = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = service.get();
    m_registry->registerService(channel, std::move(service));
    return raw;
}

void TestHost::notifyApp(const QString& channel, const QString& method, engine::Value args)
{
    m_endpoints.host->notify(channel, engine::MethodCall{method, std::move(args)});
}

void TestHost::callApp(const QString& channel, const QString& method, engine::Value args,
                       std::function<void(engine::Reply)> onReply)
{
    m_endpoints.host->call(channel, engine::MethodCall{method, std::move(args)}, std::move(onReply));
}

QCoro::Task<engine::Reply> TestHost::callApp(QString channel, QString method, engine::Value args)
{
    // Named, not a temporary inside co_await: g++ 12 would destroy that twice.
    HostCallAwaiter awaiter{m_endpoints.host.get(), channel, engine::MethodCall{method, std::move(args)}, {}};
    co_return co_await awaiter;
}

void TestHost::sendStateChanged(const QString& state)
{
    notifyApp(ch::Lifecycle, QStringLiteral("stateChanged"), engine::ValueMap{{QStringLiteral("state"), state}});
}

void TestHost::requestExit(std::function<void(engine::Reply)> onReply)
{
    callApp(ch::Lifecycle, QStringLiteral("exitRequested"), engine::ValueMap{}, std::move(onReply));
}

QCoro::Task<engine::Reply> TestHost::requestExit()
{
    return callApp(ch::Lifecycle, QStringLiteral("exitRequested"), engine::ValueMap{});
}

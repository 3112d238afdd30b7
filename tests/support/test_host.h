#pragma once

// The in-process host for app tests: two channel endpoints wired back to back, the app side installed
// in engine::ChannelClient, and a fake for every native service, registered in the real host's order.
// Make one per test (a fixture member); its destructor uninstalls the app endpoint.
//
//   TestHost host;
//   host.settings().setStored("timeFormat", "12HR");
//   runTask(SomeAppCode::run());                        // reaches the fakes through ChannelClient
//   EXPECT_EQ(host.window().title(), "The Brambleworx");
//   host.sendStateChanged("paused");                    // host -> app
//   engine::Reply answer = runTask(host.requestExit());
//
// Replies are always delivered queued: wait with runTask (support/run_task.h; QCoro::waitFor hangs
// on a task that throws) or ASSERT_TRUE(QTest::qWaitFor([&] { ... }, 5000)). For temporary files use
// QTemporaryDir.

#include "endpoint_pair.h"
#include "fake_services.h"

#include "engine/channel_endpoint.h"
#include "engine/native_service.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class TestHost {
public:
    TestHost();
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    engine::ChannelEndpoint& hostEndpoint() { return *m_endpoints.host; }
    engine::ChannelEndpoint& appEndpoint() { return *m_endpoints.app; }
    // As the app closes its channel before its objects go.
    void closeAppChannel() { m_endpoints.app->close(); }
    const engine::ServiceRegistry& registry() const { return *m_registry; }

    FakeAudio& audio() { return *m_audio; }
    FakeFilePanels& filePanels() { return *m_filePanels; }
    FakeNotifications& notifications() { return *m_notifications; }
    FakeTimeZone& timeZone() { return *m_timeZone; }
    FakeAppInfo& appInfo() { return *m_appInfo; }
    FakeSettingsStore& settings() { return *m_settings; }
    FakeUrlOpener& urlOpener() { return *m_urlOpener; }
    FakeWindow& window() { return *m_window; }
    FakeCredentials& credentials() { return *m_credentials; }
    FakeLifecycle& lifecycle() { return *m_lifecycle; }

    // Host to app. An app without a handler on the channel answers not-implemented.
    void notifyApp(const QString& channel, const QString& method, engine::Value args = {});
    void callApp(const QString& channel, const QString& method, engine::Value args,
                 std::function<void(engine::Reply)> onReply);
    QCoro::Task<engine::Reply> callApp(QString channel, QString method, engine::Value args = {});

    // Lifecycle: stateChanged {state} ("paused", "resumed", "active", "inactive").
    void sendStateChanged(const QString& state);
    // Lifecycle: exitRequested; a success reply carries "exit".
    void requestExit(std::function<void(engine::Reply)> onReply);
    QCoro::Task<engine::Reply> requestExit();
    // Messages of startupFailed that the app sent.
    QStringList startupFailures() const { return m_lifecycle->startupFailures(); }

private:
    template <typename T, typename... Args>
    T* add(const QString& channel, Args&&... args);

    EndpointPair m_endpoints;
    std::unique_ptr<engine::ServiceRegistry> m_registry;

    FakeAudio* m_audio = nullptr;
    FakeFilePanels* m_filePanels = nullptr;
    FakeNotifications* m_notifications = nullptr;
    FakeTimeZone* m_timeZone = nullptr;
    FakeAppInfo* m_appInfo = nullptr;
    FakeSettingsStore* m_settings = nullptr;
    FakeUrlOpener* m_urlOpener = nullptr;
    FakeWindow* m_window = nullptr;
    FakeCredentials* m_credentials = nullptr;
    FakeLifecycle* m_lifecycle = nullptr;
};

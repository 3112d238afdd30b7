#pragma once

// Plays the app library's side of the C boundary inside the test program: an engine endpoint that
// the host reaches only through the tables of the start function.

#include "app_loader.h"

#include "engine/channel_endpoint.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class FakeApp {
public:
    struct Received {
        QString channel;
        QString method;
        engine::Value args;
    };

    FakeApp();
    ~FakeApp();

    // The start function handed to the host.
    static int start(const BwHostApi* host, BwAppApi* app);

    bool started() const { return m_endpoint != nullptr; }
    bool shutDown() const { return m_shutDown; }
    QWidget* contentParent() const { return m_contentParent; }
    // Reported in the app table; anything but the host's version must be refused.
    void setAbiVersion(uint32_t version) { m_abiVersion = version; }
    // The answer to exitRequested; none: never answers.
    void setExitAnswer(std::optional<QString> answer) { m_exitAnswer = std::move(answer); }
    // Puts a root widget into the content parent at start, as the real app does.
    void setCreatesRootWidget(bool creates) { m_createsRootWidget = creates; }
    QWidget* rootWidget() const { return m_rootWidget; }

    // Calls the host and waits for its reply.
    engine::Reply call(const QString& channel, const QString& method, engine::Value args = engine::ValueMap{});
    // Calls the host; the reply lands in the result when it comes.
    std::shared_ptr<std::optional<engine::Reply>> callLater(const QString& channel, const QString& method,
                                                            engine::Value args = engine::ValueMap{});
    void notify(const QString& channel, const QString& method, engine::Value args = engine::ValueMap{});

    // What the host sent on channel with method.
    std::vector<Received> received(const QString& channel, const QString& method) const;

private:
    static void deliver(void* context, const char* channel, uint32_t kind, uint64_t id, const uint8_t* data,
                        size_t size);
    static void shutdown(void* context);
    void record(const QString& channel, const engine::MethodCall& call, engine::Responder respond);

    BwHostApi m_host{};
    std::unique_ptr<engine::ChannelEndpoint> m_endpoint;
    std::vector<Received> m_received;
    std::optional<QString> m_exitAnswer = QStringLiteral("exit");
    uint32_t m_abiVersion = BRAMBLEWORX_ABI_VERSION;
    bool m_shutDown = false;
    bool m_createsRootWidget = false;
    QPointer<QWidget> m_contentParent;
    QPointer<QWidget> m_rootWidget;
};

// Hands the host FakeApp::start for the current FakeApp.
class FakeAppLoader : public AppLoader {
public:
    BwAppStartFn load() override { return &FakeApp::start; }
};

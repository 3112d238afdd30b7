#pragma once

#include "app_loader.h"

#include "engine/channel_endpoint.h"
#include "engine/native_service.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

// The host's half of the engine: loads the app library, owns the view the app places its root
// widget in, the host's channel endpoint and the registry of native services.
class EngineViewController : public QObject {
    Q_OBJECT
public:
    // Loads the app library through loader (which must outlive this object); throws AppLoadError.
    explicit EngineViewController(AppLoader& loader, QObject* parent = nullptr);
    // Shuts the app down first.
    ~EngineViewController() override;

    // The content view; whatever widget the app puts in it fills it.
    QWidget* view() const { return m_view; }
    engine::ChannelEndpoint* endpoint() const { return m_endpoint.get(); }
    engine::ServiceRegistry& registry() { return *m_registry; }

    // Runs the app's start function (its main then starts asynchronously); throws AppLoadError.
    void startApp();
    bool appStarted() const { return m_started; }
    // Lets the app release its objects; once, and only while the view still exists.
    void shutdownApp();

signals:
    // The app showed its root widget in the view.
    void contentShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void receiveFromApp(void* context, const char* channel, uint32_t kind, uint64_t id, const uint8_t* data,
                               size_t size);
    void sendToApp(const QString& channel, BwMessageKind kind, quint64 id, const QByteArray& bytes);

    BwAppStartFn m_start = nullptr;
    QPointer<QWidget> m_view;
    std::unique_ptr<engine::ChannelEndpoint> m_endpoint;
    std::unique_ptr<engine::ServiceRegistry> m_registry;
    BwHostApi m_hostApi{};
    BwAppApi m_appApi{};
    bool m_started = false;
};

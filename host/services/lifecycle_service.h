#pragma once

#include "engine/channel_endpoint.h"
#include "engine/native_service.h"

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

// The app's view of the application's life: state changes and the exit handshake go to the app,
// start-up failures and a confirmed quit come from it.
class LifecycleService : public engine::NativeService {
public:
    using FatalReporter = std::function<void(const QString& message)>;

    LifecycleService(engine::ChannelEndpoint* endpoint, std::function<void()> quit, FatalReporter reportFatal,
                     std::chrono::milliseconds exitTimeout = std::chrono::seconds(3));

    // The window was minimised or hidden / shown or restored; only changes reach the app.
    void windowHidden();
    void windowShown();
    void applicationStateChanged(Qt::ApplicationState state);

    // The one way to quit (window close, Quit, the session ending): asks the app once and quits when it
    // answers "exit" or the time is up. Any other answer keeps the application running.
    void requestExit();
    bool exitPending() const { return m_exitPending; }

private:
    void sendState(const QString& state);
    void finishExit();

    engine::ChannelEndpoint* m_endpoint;
    std::function<void()> m_quit;
    FatalReporter m_reportFatal;
    QTimer m_exitTimer;
    bool m_exitPending = false;
    bool m_paused = false;
    bool m_quitting = false;
    // Replies that arrive after this service is gone (the endpoint failing its pending calls) are ignored.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

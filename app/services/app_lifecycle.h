#pragma once

#include "engine/channel_endpoint.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// The app's end of the host's lifecycle channel: state changes, and the exit request. The exit handler
// does the final saves; when they all succeed the host is answered "exit". When something could not be
// saved the app stays open (answer "stay") and asks the user, naming what failed, whether to quit
// anyway; if so the host is told to quit.
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    // The final saves; the text of what could not be saved, or nothing.
    using ExitHandler = std::function<QCoro::Task<std::optional<QString>>()>;

    explicit AppLifecycle(QObject* parent = nullptr);

    void setExitHandler(ExitHandler handler);

    // Reports an error that stops start-up; the host shows it and exits.
    static void reportStartupFailure(const QString& message);
    // Tells the host to quit without asking again.
    static void quitNow();

Q_SIGNALS:
    void stateChanged(const QString& state);
    void paused();
    void resumed();

private:
    QCoro::Task<void> answerExitRequest(engine::Responder respond);

    ExitHandler m_exitHandler;
    bool m_askingToQuit = false;
};

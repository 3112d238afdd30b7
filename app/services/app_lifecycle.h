#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

// The app's end of the host's lifecycle channel: state changes, and the exit request, which is
// answered "exit" once the exit handler has finished (the host quits then, or after its timeout).
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    explicit AppLifecycle(QObject* parent = nullptr);

    void setExitHandler(std::function<QCoro::Task<void>()> handler);

    // Reports an error that stops start-up; the host shows it and exits.
    static void reportStartupFailure(const QString& message);

Q_SIGNALS:
    void stateChanged(const QString& state);
    void paused();
    void resumed();

private:
    std::function<QCoro::Task<void>()> m_exitHandler;
};

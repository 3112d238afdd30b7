#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a session logout, a closed terminal, Ctrl+C) reach the main thread as
// the received() signal, so that the process ends through the window's Quit instead of at once. The
// handler itself only writes the signal's number to a pipe, which a socket notifier reads. One instance
// at a time; the previous handlers come back when it is destroyed.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // The handlers are in place (false when the pipe or a handler could not be set up).
    bool isInstalled() const { return m_installed; }

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
};

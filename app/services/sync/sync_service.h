#pragma once

#include "services/sync/sync_outcome.h"

#include <QObject>

#include <cstddef>
#include <exception>
#include <functional>

#include <qcoro/qcorotask.h>

class AppDatabase;

// How many times the server signed this device out during a sync run (it answered 401); the account page
// listens to it.
class SignedOutCounter : public QObject {
    Q_OBJECT

public:
    int value() const { return m_value; }
    void increment()
    {
        ++m_value;
        emit changed(m_value);
    }

signals:
    void changed(int value);

private:
    int m_value = 0;
};

// Keeps the store and the account on the sync server in step: one run pushes every unsent row, then pulls
// what changed on the server since the last run and merges it. Runs never overlap: one started while
// another is under way (scheduler, manual sync, resync) waits for it, so that two runs cannot both pull
// from the start and remove what the other just sent, and a late 401 cannot sign out a newer session.
class SyncService {
public:
    using OnResult = std::function<void(const SyncOutcome&)>;
    using OnError = std::function<void(std::exception_ptr)>;

    // One run. Every failure due to the server or its address is an AuthApiException: 401 "Not signed in"
    // before any request without a token; a 401 from the server also clears the account and counts in
    // signedOutByServer(). Store errors propagate as they are.
    static QCoro::Task<SyncOutcome> syncNow(AppDatabase& database);
    // A run whose outcome goes to the callbacks, when signed in; never fails itself.
    static QCoro::Task<void> syncInBackground(AppDatabase& database, OnResult onResult = {}, OnError onError = {});
    // Runs `work` (a wipe, a change of session) between sync runs, none starting until it ends.
    static QCoro::Task<void> exclusively(std::function<QCoro::Task<void>()> work);
    // syncNow for code that already runs inside exclusively().
    static QCoro::Task<SyncOutcome> syncNowExclusive(AppDatabase& database);

    static SignedOutCounter& signedOutByServer();

    // A pull of more rows than this, or one from the start, is merged on a connection of its own, off the
    // window's thread (tests lower it to take that road with a few rows).
    static constexpr std::size_t kLargePullRows = 1000;
    static void setLargePullRows(std::size_t rows);
};

#pragma once

#include "services/sync_outcome.h"

#include <exception>
#include <functional>

#include <qcoro/qcorotask.h>

class AppDatabase;

// The sync client. This build has no sync client yet and no way to sign in: a run fails as it does
// without an access token, and a background run does what it does when signed out (nothing).
class SyncService {
public:
    using OnResult = std::function<void(const SyncOutcome&)>;
    using OnError = std::function<void(std::exception_ptr)>;

    // One run. Throws AuthApiException(401, "Not signed in").
    static QCoro::Task<SyncOutcome> syncNow(AppDatabase& database);
    // A run whose outcome goes to the callbacks; never fails itself. Calls neither callback here.
    static QCoro::Task<void> syncInBackground(AppDatabase& database, OnResult onResult = {}, OnError onError = {});
};

#include "services/sync_service.h"

#include "services/auth_api_exception.h"

QCoro::Task<SyncOutcome> SyncService::syncNow(AppDatabase&)
{
    throw AuthApiException(401, QStringLiteral("Not signed in"));
    co_return SyncOutcome{};
}

QCoro::Task<void> SyncService::syncInBackground(AppDatabase&, OnResult, OnError)
{
    co_return;
}

#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

// Secrets in the operating system's credential store, through the host. Where no keyring answers, a
// secret lives in memory for this run only (the user signs in again next run); it is never written
// anywhere else, and no operation fails for want of a keyring.
class CredentialStore {
public:
    static QCoro::Task<std::optional<QString>> read(QString name);
    static QCoro::Task<void> write(QString name, QString value);
    static QCoro::Task<void> remove(QString name);

    // Forgets the in-memory fallback (tests, and a new run).
    static void reset();
};

#pragma once

#include "engine/native_service.h"

#include <chrono>
#include <functional>

namespace QKeychain {
class Job;
}

// Secrets in the operating system's keyring. Never qtkeychain's plaintext fallback: without a keyring
// the call fails ("no-keyring") and the app keeps the secret in memory. Every call is answered within
// the timeout, since a keyring that is not running may never reply.
class CredentialsService : public engine::NativeService {
public:
    explicit CredentialsService(std::chrono::milliseconds timeout = std::chrono::seconds(5),
                                QString keyringService = QStringLiteral("brambleworx"));

private:
    // Starts job and answers through respond once: with onSuccess's value, an error, or "timeout".
    void run(QKeychain::Job* job, engine::Responder respond, std::function<engine::Value(QKeychain::Job*)> onSuccess,
             bool missingIsSuccess);

    std::chrono::milliseconds m_timeout;
    QString m_keyringService;
};

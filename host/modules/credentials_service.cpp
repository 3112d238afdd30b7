/*
 * Offers read, write and remove over the system keyring through QtKeychain, each entry under the
 * keyring service name given at construction and keyed by the secret's name. Each method checks
 * its arguments, then hands a job to run. run races the job against a single-shot timer, and a
 * shared flag lets only the first of the two answer. A missing entry counts as success for read
 * and remove but as an error for write.
 */
#include "credentials_service.h"

#include <qt6keychain/keychain.h>

#include <QTimer>

#include <memory>

namespace {

engine::Reply badName()
{
    return engine::Reply::error(QStringLiteral("bad-argument"), QStringLiteral("A secret needs a non-empty name."));
}

} // namespace

CredentialsService::CredentialsService(std::chrono::milliseconds timeout, QString keyringService)
    : m_timeout(timeout)
    , m_keyringService(std::move(keyringService))
{
    addMethod(QStringLiteral("read"), [this](const engine::Value& args, engine::Responder respond) {
        const QString name = args[u"name"].toString();
        // A missing or empty name is rejected before any job is made.
        if (name.isEmpty())
            return respond(badName());
        auto* job = new QKeychain::ReadPasswordJob(m_keyringService);
        job->setKey(name);
        run(
            job, std::move(respond),
            [](QKeychain::Job* done) {
                // On success read answers with the stored text.
                return engine::Value(static_cast<QKeychain::ReadPasswordJob*>(done)->textData());
            },
            true);
    });

    addMethod(QStringLiteral("write"), [this](const engine::Value& args, engine::Responder respond) {
        const QString name = args[u"name"].toString();
        if (name.isEmpty())
            return respond(badName());
        // Only a text value is written; a number or a missing value is rejected.
        if (!args[u"value"].isString()) {
            return respond(engine::Reply::error(QStringLiteral("bad-argument"),
                                                QStringLiteral("A secret's value must be a text.")));
        }
        auto* job = new QKeychain::WritePasswordJob(m_keyringService);
        job->setKey(name);
        job->setTextData(args[u"value"].toString());
        run(
            job, std::move(respond), [](QKeychain::Job*) { return engine::Value(); }, false);
    });

    addMethod(QStringLiteral("remove"), [this](const engine::Value& args, engine::Responder respond) {
        const QString name = args[u"name"].toString();
        if (name.isEmpty())
            return respond(badName());
        auto* job = new QKeychain::DeletePasswordJob(m_keyringService);
        job->setKey(name);
        run(
            job, std::move(respond), [](QKeychain::Job*) { return engine::Value(); }, true);
    });
}

void CredentialsService::run(QKeychain::Job* job, engine::Responder respond,
                             std::function<engine::Value(QKeychain::Job*)> onSuccess, bool missingIsSuccess)
{
    // With no fallback, a system without a keyring fails the job instead of the secret being
    // stored elsewhere.
    job->setInsecureFallback(false);
    // The job deletes itself after it finishes.
    job->setAutoDelete(true);

    // Whichever comes first answers: the job or the timer. A job that never finishes is left to itself.
    auto answered = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    // The timeout is shown in seconds: 5000 ms reads "5 seconds" and 2500 ms reads "2.5 seconds".
    QObject::connect(timer, &QTimer::timeout, [timer, answered, respond, timeout = m_timeout] {
        timer->deleteLater();
        // exchange sets the flag and returns the old value, so whichever handler runs second sees
        // true and returns.
        if (std::exchange(*answered, true))
            return;
        respond(engine::Reply::error(
            QStringLiteral("timeout"),
            QStringLiteral("The keyring did not answer within %1 seconds.").arg(double(timeout.count()) / 1000.0)));
    });
    // The timer has no parent; either this connection or its own timeout handler deletes it.
    QObject::connect(job, &QKeychain::Job::finished, timer, &QObject::deleteLater);

    QObject::connect(
        job, &QKeychain::Job::finished, [answered, respond, onSuccess, missingIsSuccess](QKeychain::Job* done) {
            if (std::exchange(*answered, true))
                return;
            switch (done->error()) {
            case QKeychain::NoError:
                respond(engine::Reply::success(onSuccess(done)));
                return;
            case QKeychain::EntryNotFound:
                // write passes false, so a missing entry falls through to the generic error below.
                if (missingIsSuccess) {
                    respond(engine::Reply::success());
                    return;
                }
                break;
            case QKeychain::AccessDenied:
                respond(
                    engine::Reply::error(QStringLiteral("denied"),
                                         QStringLiteral("The keyring refused access: %1").arg(done->errorString())));
                return;
            case QKeychain::NoBackendAvailable:
                respond(engine::Reply::error(QStringLiteral("no-keyring"),
                                             QStringLiteral("No keyring is available on this system.")));
                return;
            default:
                break;
            }
            // All other errors, and write's missing entry, answer with the code no-keyring.
            respond(engine::Reply::error(QStringLiteral("no-keyring"),
                                         QStringLiteral("The keyring failed: %1").arg(done->errorString())));
        });

    // The timer starts before the job, so the timeout counts from the request.
    timer->start(m_timeout);
    job->start();
}

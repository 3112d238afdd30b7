/*
 * Runs the credentials service where no keyring can be reached. Each of write, read and remove
 * must fail quickly with a code and a message, and no file under the home folder may end up
 * holding the secret. Calls that lack a name, or whose value is not text, are refused as bad
 * arguments.
 */
#include "service_call.h"

#include "credentials_service.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

using engine::Reply;
using engine::Value;
using engine::ValueMap;

namespace {

// Every file under the test's private home that holds text.
bool anyFileUnderHomeContains(const QByteArray& text)
{
    // Walks every regular and hidden file in every subfolder of the home folder; files of a
    // million bytes or more are skipped without being read.
    QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.size() < 1'000'000 && file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            return true;
    }
    return false;
}

} // namespace

// The test environment has no keyring (no session bus): every call must fail within the timeout,
// and the secret must never land in a file.
TEST(CredentialsServiceTest, WithoutAKeyringEveryCallFailsInTimeAndNothingIsStoredInTheClear)
{
    const auto timeout = std::chrono::milliseconds(1500);
    CredentialsService service(timeout, QStringLiteral("brambleworx-test"));
    const QByteArray secret = "s3cret-token-7f1c";

    struct Case {
        const char* method;
        ValueMap args;
    };
    for (const Case& c :
         {Case{"write", ValueMap{{"name", "authToken"}, {"value", QString::fromLatin1(secret)}}},
          Case{"read", ValueMap{{"name", "authToken"}}}, Case{"remove", ValueMap{{"name", "authToken"}}}}) {
        QElapsedTimer elapsed;
        elapsed.start();
        const Reply reply = callService(service, c.method, c.args, 10000);
        EXPECT_EQ(reply.status, Reply::Status::Error) << c.method;
        // Either code is accepted: the service may detect that there is no keyring, or give up at
        // its timeout.
        EXPECT_TRUE(reply.code == "no-keyring" || reply.code == "timeout") << c.method << " " << qPrintable(reply.code);
        EXPECT_FALSE(reply.message.isEmpty());
        // Each call must end within the service's timeout plus one second of slack, 2500 ms here.
        EXPECT_LT(elapsed.elapsed(), timeout.count() + 1000) << c.method;
    }
    EXPECT_FALSE(anyFileUnderHomeContains(secret));
}

TEST(CredentialsServiceTest, CallsWithoutANameAreRefused)
{
    CredentialsService service;
    EXPECT_EQ(callService(service, "read", ValueMap{}).code, "bad-argument");
    // The name is present but the value is a number, which is also refused.
    EXPECT_EQ(callService(service, "write", ValueMap{{"name", "authToken"}, {"value", 5}}).code, "bad-argument");
}

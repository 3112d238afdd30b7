/*
 * Tests serviceUrl's rule for which server addresses are accepted, and how a missing app module
 * surfaces: as an error text from resolveAppModule and as an AuthApiException from a request.
 */
#include "support/run_task.h"

#include "services/net/auth_api_exception.h"
#include "services/net/http_exchange.h"
#include "services/net/http_session.h"
#include "services/platform/app_modules.h"

#include <gtest/gtest.h>

namespace {

struct AddressCase {
    const char* address;
    bool accepted;
};

class ServiceUrlTest : public ::testing::TestWithParam<AddressCase> {};

// Plain http only to this machine, in every way an address of it can be written.
TEST_P(ServiceUrlTest, HttpsAnywhereAndHttpOnlyToThisMachine)
{
    const AddressCase& c = GetParam();
    // Only whether a URL comes back is checked; the address is streamed so that a failing row
    // names itself.
    EXPECT_EQ(serviceUrl(QString::fromLatin1(c.address), QStringLiteral("/v1/x")).has_value(), c.accepted) << c.address;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServiceUrlTest,
    ::testing::Values(AddressCase{"https://sync.example.org", true}, AddressCase{"https://203.0.113.5:8443/", true},
                      AddressCase{"http://127.0.0.1:8082", true}, AddressCase{"http://127.1", true},
                      AddressCase{"http://127.255.255.254", true}, AddressCase{"http://0x7f.0.0.1", true},
                      AddressCase{"http://[::1]:8082", true}, AddressCase{"http://[0:0:0:0:0:0:0:1]", true},
                      AddressCase{"http://[::ffff:127.0.0.1]", true}, AddressCase{"http://LOCALHOST:80", true},
                      AddressCase{"http://128.0.0.1", false}, AddressCase{"http://[::2]", false},
                      AddressCase{"http://[::127.0.0.1]", false}, AddressCase{"http://127.0.0.1.example.org", false},
                      AddressCase{"http://localhost.example.org", false}, AddressCase{"http://10.0.0.1", false},
                      AddressCase{"ftp://127.0.0.1", false}, AddressCase{"http://", false}));

TEST(AppModules, AModuleThatIsNotThereIsAnErrorThatNamesIt)
{
    QString error;
    // A missing file yields nullptr and an error naming the module and the path searched, which
    // starts with a slash and ends with the file name.
    EXPECT_EQ(resolveAppModule(QStringLiteral("libbrambleworx_nothing.so"), "entry", &error), nullptr);
    EXPECT_TRUE(
        error.startsWith(QStringLiteral("The module libbrambleworx_nothing.so could not be loaded: there is no /")))
        << qPrintable(error);
    EXPECT_TRUE(error.endsWith(QStringLiteral("/libbrambleworx_nothing.so."))) << qPrintable(error);
    // An existing module without the requested symbol gets its own message, while the real entry
    // resolves.
    EXPECT_EQ(resolveAppModule(QString::fromLatin1(kHttpModuleFile), "noSuchEntry", &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("The module libbrambleworx_http.so has no function noSuchEntry."));
    EXPECT_NE(resolveAppModule(QString::fromLatin1(kHttpModuleFile), kHttpModuleEntry, &error), nullptr);
}

TEST(AppModules, RequestsWithoutTheNetworkModuleSayWhatIsMissing)
{
    // Not "could not reach the server": no server and no connection would help.
    HttpSession network(QStringLiteral("libbrambleworx_nothing.so"));
    try {
        // The last argument is the message for an unreachable server; the check below shows it is
        // not what comes back.
        runTask(clientRequest(network, "GET", QStringLiteral("http://127.0.0.1:9"), QStringLiteral("/v1/x"), {}, {}, {},
                              QStringLiteral("Could not reach the server.")));
        FAIL() << "the request went through";
    } catch (const AuthApiException& e) {
        // Code 0 carries the module loader's text, not the fallback message.
        EXPECT_EQ(e.code(), 0);
        EXPECT_TRUE(e.error().startsWith(QStringLiteral("The module libbrambleworx_nothing.so could not be loaded: ")))
            << qPrintable(e.error());
    }
}

} // namespace

/*
 * Calls openUrl on the URL launcher channel through the fake app and checks which addresses reach
 * the fixture's opener, which records its calls in openedUrls. Only http and https links with a
 * host are opened. Anything else gets the code refused and never reaches the opener.
 */
#include "host_fixture.h"

#include "engine/channels.h"

using engine::Reply;
using engine::Value;
using engine::ValueMap;

class RefusedUrlTest : public HostFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedUrlTest, IsRefusedWithoutReachingTheSystem)
{
    createWindow();
    const Reply reply = fakeApp.call(engine::channels::UrlLauncher, "openUrl", ValueMap{{"url", GetParam()}});
    EXPECT_EQ(reply.status, Reply::Status::Error);
    EXPECT_EQ(reply.code, "refused");
    EXPECT_FALSE(reply.message.isEmpty());
    EXPECT_TRUE(openedUrls.isEmpty());
}

// Other schemes, a missing scheme, a scheme-relative link, http with no host, and empty text.
INSTANTIATE_TEST_SUITE_P(NotWebLinks, RefusedUrlTest,
                         ::testing::Values("javascript:alert(1)", "file:///etc/passwd", "ftp://example.com/file",
                                           "example.com/page", "//example.com/page", "http://", "mailto:a@example.com",
                                           ""));

TEST_F(HostFixture, WebLinksGoToTheOpener)
{
    createWindow();
    // The scheme matches regardless of case.
    for (const char* url : {"http://example.com/a?b=c", "HTTPS://Example.com/x"}) {
        const Reply reply = fakeApp.call(engine::channels::UrlLauncher, "openUrl", ValueMap{{"url", url}});
        EXPECT_TRUE(reply.isSuccess()) << url << " " << qPrintable(reply.message);
        EXPECT_EQ(reply.value, Value(true));
    }
    ASSERT_EQ(openedUrls.size(), 2);
    EXPECT_EQ(openedUrls[0], QUrl("http://example.com/a?b=c"));
    // The URL is recorded with its scheme in lowercase.
    EXPECT_EQ(openedUrls[1].scheme(), "https");

    // An opener that reports failure gives open-failed instead of success.
    openerSucceeds = false;
    const Reply failed =
        fakeApp.call(engine::channels::UrlLauncher, "openUrl", ValueMap{{"url", "https://example.com"}});
    EXPECT_EQ(failed.code, "open-failed");
}

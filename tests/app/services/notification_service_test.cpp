/*
 * Checks the platform notification service against the test host's notification channel.
 * initialize must send "initialize" and then a permission request for alerts, sounds and badge. A
 * refused request must not surface as an exception. Taps received after initialization are passed
 * to the registered handler, and a payload that isn't text becomes no payload.
 */
#include "services/platform/notification_service.h"

#include "engine/channels.h"
#include "support/run_task.h"
#include "support/test_host.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class NotificationServiceTest : public ::testing::Test {
protected:
    // The tap handler is static, and one test's handler captures a local list by reference, so the
    // handler is cleared after each test.
    void TearDown() override { NotificationService::setTapHandler({}); }

    TestHost host;
};

TEST_F(NotificationServiceTest, InitialisesTheFacilityThenAsksForAlertsSoundsAndBadge)
{
    runTask(NotificationService::initialize());

    const auto& calls = host.notifications().calls();
    // Exactly these two calls, in this order.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].method, "initialize");
    EXPECT_EQ(calls[1].method, "requestPermissions");
    EXPECT_TRUE(calls[1].args["alert"].toBool());
    EXPECT_TRUE(calls[1].args["sound"].toBool());
    EXPECT_TRUE(calls[1].args["badge"].toBool());
}

TEST_F(NotificationServiceTest, ARefusedPermissionIsNotReported)
{
    // The host's notification service answers the permission request with an error.
    host.hostEndpoint().setHandler(engine::channels::Notifications,
                                   [](const engine::MethodCall& call, engine::Responder respond) {
                                       if (call.method == "initialize")
                                           respond(engine::Reply::success(true));
                                       else
                                           respond(engine::Reply::error("denied", "The user said no."));
                                   });
    EXPECT_NO_THROW(runTask(NotificationService::initialize()));
}

TEST_F(NotificationServiceTest, ATappedNotificationHandsItsPayloadToTheHandler)
{
    QList<std::optional<QString>> payloads;
    NotificationService::setTapHandler([&](std::optional<QString> payload) { payloads << payload; });
    // The handler is set before initialize, so every later tap reaches it.
    runTask(NotificationService::initialize());

    host.notifications().tap(QStringLiteral(R"({"listId":"abc"})"));
    host.notifications().tap(engine::Value());
    host.notifications().tap(engine::Value(true)); // not a text: no payload
    // Taps arrive asynchronously, so the test waits up to five seconds for all three.
    ASSERT_TRUE(QTest::qWaitFor([&] { return payloads.size() == 3; }, 5000));

    EXPECT_EQ(payloads[0], QString(R"({"listId":"abc"})"));
    EXPECT_EQ(payloads[1], std::nullopt);
    EXPECT_EQ(payloads[2], std::nullopt);
}

} // namespace

/*
 * Provides callService, which sends one method call to a NativeService and runs the event loop
 * until the reply comes, returning a test-timeout error if it does not.
 */
#pragma once

#include "value_printer.h"

#include "engine/native_service.h"

#include <QTest>

#include <gtest/gtest.h>

#include <optional>

// Calls one service directly and waits for its answer.
inline engine::Reply callService(engine::NativeService& service, const QString& method,
                                 engine::Value args = engine::ValueMap{}, int timeoutMs = 5000)
{
    // A shared pointer keeps a reply that arrives after the timeout writing into live memory.
    auto reply = std::make_shared<std::optional<engine::Reply>>();
    service.handle(engine::MethodCall{method, std::move(args)}, [reply](engine::Reply r) { *reply = std::move(r); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return reply->has_value(); }, timeoutMs)) << qPrintable(method);
    return reply->value_or(engine::Reply::error(QStringLiteral("test-timeout"), QStringLiteral("no reply")));
}

#pragma once

// A single endpoint whose outgoing messages are recorded instead of delivered (the wired pair is
// support/endpoint_pair.h).

#include "engine/channel_endpoint.h"
#include "engine/message.h"
#include "support/endpoint_pair.h"

#include <QList>
#include <QTest>

#include <memory>
#include <optional>

struct SentMessage {
    QString channel;
    BwMessageKind kind;
    quint64 id;
    QByteArray bytes;
};

// The record outlives the endpoint, so what a dying endpoint sends can still be checked.
struct RecordingEndpoint {
    std::shared_ptr<QList<SentMessage>> sent = std::make_shared<QList<SentMessage>>();
    std::unique_ptr<engine::ChannelEndpoint> endpoint = std::make_unique<engine::ChannelEndpoint>(
        [sent = sent](const QString& channel, BwMessageKind kind, quint64 id, const QByteArray& bytes) {
            sent->append(SentMessage{channel, kind, id, bytes});
        });
};

inline bool waitForReply(const std::optional<engine::Reply>& reply)
{
    return QTest::qWaitFor([&] { return reply.has_value(); }, 5000);
}

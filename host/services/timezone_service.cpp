/*
 * Answers getLocalTimezone with the system's zone id from QTimeZone.
 */
#include "timezone_service.h"

#include <QTimeZone>

TimeZoneService::TimeZoneService()
{
    addMethod(QStringLiteral("getLocalTimezone"), [](const engine::Value&, engine::Responder respond) {
        respond(engine::Reply::success(systemZoneName()));
    });
}

QString TimeZoneService::systemZoneName()
{
    const QByteArray id = QTimeZone::systemTimeZoneId();
    // An empty id falls back to UTC, so the app always gets a name.
    return id.isEmpty() ? QStringLiteral("UTC") : QString::fromUtf8(id);
}

#pragma once

#include "domain/rows.h"

#include <QDateTime>
#include <QString>

// A stored repeat series as the store tests set one up: New York time, midnight, already sent.
inline RepeatSeriessCompanion storedSeries(const QString& id, const QString& rule, const QString& templateJson,
                                           const QString& exceptions, bool deleted, const QDateTime& modifiedAt)
{
    RepeatSeriessCompanion s;
    s.id = id;
    s.repeatRule = rule;
    s.timeZone = QStringLiteral("America/New_York");
    s.deadlineTODMinutesLocal = 0;
    s.repeatExceptionsJson = exceptions;
    s.templateJson = templateJson;
    s.modifiedAtUtc = modifiedAt;
    s.dirty = false;
    s.deleted = deleted;
    return s;
}

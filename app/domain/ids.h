#pragma once

#include <QDateTime>
#include <QString>

// A new random (version 4) identifier in the canonical lower-case 36-character form.
QString newUuid();

// The identifier of one occurrence of a repeat series: the name-based (version 5) UUID of
// "<seriesId>|<whole UTC seconds of the deadline>" under the occurrence namespace. Every device derives
// the same id; local and UTC forms of the same instant give the same id.
QString occurrenceId(const QString& seriesId, const QDateTime& deadline);

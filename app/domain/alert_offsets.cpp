/*
 * Converts lists of alert offsets to and from their comma-joined seconds text, and compares the
 * alarm-related fields of two tasks.
 */
#include "domain/alert_offsets.h"

#include "domain/rows.h"

#include <QStringList>

std::optional<QString> serializeOffsets(const QList<OptionalDuration>& offsets)
{
    if (offsets.isEmpty())
        return std::nullopt;
    QStringList pieces;
    pieces.reserve(offsets.size());
    for (const OptionalDuration& offset : offsets) {
        // One "None" entry voids the whole list, not just that entry.
        if (!offset)
            return std::nullopt;
        // For example, offsets of -300 s and 0 s give "-300,0".
        pieces << QString::number(offset->count());
    }
    return pieces.join(QLatin1Char(','));
}

QList<OptionalDuration> deserializeOffsets(const std::optional<QString>& text)
{
    QList<OptionalDuration> offsets;
    if (!text || text->trimmed().isEmpty())
        return offsets;
    for (const QString& piece : text->split(QLatin1Char(','))) {
        bool ok = false;
        // Trimming lets " 60" read as 60; a piece such as "1.5" or "" fails and is dropped.
        const qint64 secs = piece.trimmed().toLongLong(&ok);
        // Only texts this app wrote are expected; a piece that is not a number is left out rather than
        // losing the others.
        if (ok)
            offsets << Duration(secs);
    }
    return offsets;
}

bool alarmsDiffer(const Task& a, const Task& b)
{
    // Deadlines compare as milliseconds since the epoch, so equal instants in different zones
    // count as the same, and two missing deadlines count as equal.
    const bool sameDeadline =
        a.deadlineUtc.has_value() == b.deadlineUtc.has_value()
        && (!a.deadlineUtc || a.deadlineUtc->toMSecsSinceEpoch() == b.deadlineUtc->toMSecsSinceEpoch());
    return !sameDeadline || a.timeToComplete != b.timeToComplete || a.alertOffsets != b.alertOffsets;
}

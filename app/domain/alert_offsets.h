#pragma once

#include "domain/duration.h"

#include <QList>
#include <QString>

#include <optional>

struct Task;

// The alert offsets text: whole seconds before the deadline (0 = at the due time, negative = after it),
// joined by "," without spaces; no text means no alarms.

// No text for an empty list or for one that holds a "None" entry.
std::optional<QString> serializeOffsets(const QList<OptionalDuration>& offsets);
// Every piece that reads as a decimal integer, in order; no text or a blank text gives none.
QList<OptionalDuration> deserializeOffsets(const std::optional<QString>& text);

// The alarms of two versions of an item differ: another deadline (as instants), time to complete or
// alert offsets text.
bool alarmsDiffer(const Task& a, const Task& b);

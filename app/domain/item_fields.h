#pragma once

#include "domain/alert_offsets.h"
#include "domain/field.h"

#include <QList>
#include <QString>

#include <optional>

// The fields an item carries wherever it travels: the stored row and its change set, a list entry, a
// series template, the editor's working copy. Every structure that holds them copies them with
// copyItemFields, so a field added here reaches all of them.
#define BRAMBLEWORX_ITEM_FIELDS(X)                                                                                     \
    X(listId) X(type) X(title) X(note) X(importance) X(titleBold) X(timeToComplete) X(isAllDay) X(alertOffsets)

// Where an entry stands: the item fields plus these make a list entry from a row and back.
#define BRAMBLEWORX_ENTRY_FIELDS(X) X(id) X(seriesId) X(deadlineUtc) X(dateTimeCompleted) X(sortOrder)

// One field, converted where two structures keep it differently (the editor's alert offsets as a list).
template <class To, class From>
void assignItemField(To& to, const From& from)
{
    to = from;
}
inline void assignItemField(QList<OptionalDuration>& to, const std::optional<QString>& from)
{
    to = deserializeOffsets(from);
}
inline void assignItemField(std::optional<QString>& to, const QList<OptionalDuration>& from)
{
    to = serializeOffsets(from);
}
inline void assignItemField(Field<QString>& to, const QList<OptionalDuration>& from)
{
    to = serializeOffsets(from);
}

#define BRAMBLEWORX_ASSIGN_ITEM_FIELD(field) assignItemField(to.field, from.field);

template <class To, class From>
void copyItemFields(To& to, const From& from)
{
    BRAMBLEWORX_ITEM_FIELDS(BRAMBLEWORX_ASSIGN_ITEM_FIELD)
}

// The item fields and where the entry stands (a stored row and its list entry, both ways).
template <class To, class From>
void copyEntryFields(To& to, const From& from)
{
    copyItemFields(to, from);
    BRAMBLEWORX_ENTRY_FIELDS(BRAMBLEWORX_ASSIGN_ITEM_FIELD)
}

#undef BRAMBLEWORX_ASSIGN_ITEM_FIELD

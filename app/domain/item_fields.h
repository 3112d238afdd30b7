#pragma once

#include "domain/alert_offsets.h"
#include "domain/field.h"
#include "domain/kinds.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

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

// ---- The item fields in JSON (a series template, the editor's saved draft): each under its own name.

inline nlohmann::ordered_json itemFieldJson(const QString& value)
{
    return value.toStdString();
}
inline nlohmann::ordered_json itemFieldJson(const ItemKind& value)
{
    return value.text().toStdString();
}
inline nlohmann::ordered_json itemFieldJson(qint64 value)
{
    return value;
}
inline nlohmann::ordered_json itemFieldJson(bool value)
{
    return value;
}
inline nlohmann::ordered_json itemFieldJson(const std::optional<QString>& value)
{
    return value ? itemFieldJson(*value) : nlohmann::ordered_json(nullptr);
}
// The editor's alert offsets: seconds, a missing choice as null.
inline nlohmann::ordered_json itemFieldJson(const QList<OptionalDuration>& offsets)
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const OptionalDuration& offset : offsets)
        array.push_back(offset ? nlohmann::ordered_json(offset->count()) : nlohmann::ordered_json(nullptr));
    return array;
}

#define BRAMBLEWORX_WRITE_ITEM_FIELD(field) map[#field] = itemFieldJson(from.field);

// Sets each item field's key of map (in the fields' order where map does not hold the key yet).
template <class From>
void writeItemFields(nlohmann::ordered_json& map, const From& from)
{
    BRAMBLEWORX_ITEM_FIELDS(BRAMBLEWORX_WRITE_ITEM_FIELD)
}

#undef BRAMBLEWORX_WRITE_ITEM_FIELD
#define BRAMBLEWORX_READ_ITEM_FIELD(field) reader.read(#field, to.field);

// Reads each item field by its key through reader.read(key, field), which keeps to's value where the key
// says nothing: each structure reads with its own rules and keeps its own defaults.
template <class Reader, class To>
void readItemFields(const Reader& reader, To& to)
{
    BRAMBLEWORX_ITEM_FIELDS(BRAMBLEWORX_READ_ITEM_FIELD)
}

#undef BRAMBLEWORX_READ_ITEM_FIELD

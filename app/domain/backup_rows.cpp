/*
 * Reads backup JSON rows leniently into list, task and series rows. The scalar readers use find(),
 * which accepts a member of the wanted JSON kind, or the same kind inside a {"value": …} object.
 * readRow() walks every column of a row type through forEachMutable and picks a reader by the
 * column's C++ type. When a value is missing it falls back to per-row-type defaults looked up by
 * field name. The three public row functions only supply their defaults table and whether a
 * missing id gets a fresh one.
 */
#include "domain/backup_rows.h"

#include "domain/ids.h"
#include "domain/iso_time.h"
#include "engine/utf8_text.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace BackupRows {

namespace {

// The member, or the "value" member of an object standing in its place; nullptr when missing.
template <class Accept>
const Json* find(const Json& row, const char* key, Accept accept)
{
    const auto it = row.find(key);
    if (it == row.end())
        return nullptr;
    // A bare value of the right kind is preferred; only otherwise is an object searched for
    // "value".
    if (accept(*it))
        return &*it;
    if (it->is_object()) {
        const auto inner = it->find("value");
        if (inner != it->end() && accept(*inner))
            return &*inner;
    }
    return nullptr;
}

bool isInteger(const Json& value)
{
    // An unsigned number above the qint64 maximum is refused, so integerOf() never wraps it to a
    // negative value.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max());
    return value.is_number_integer();
}

qint64 integerOf(const Json& value)
{
    return value.is_number_unsigned() ? qint64(value.get<std::uint64_t>()) : value.get<qint64>();
}

} // namespace

std::optional<QString> text(const Json& row, const char* key)
{
    const Json* value = find(row, key, [](const Json& v) { return v.is_string(); });
    if (!value)
        return std::nullopt;
    const std::string& bytes = value->get_ref<const std::string&>();
    return engine::utf8Text(bytes);
}

std::optional<qint64> integer(const Json& row, const char* key)
{
    const Json* value = find(row, key, isInteger);
    return value ? std::optional<qint64>(integerOf(*value)) : std::nullopt;
}

std::optional<bool> boolean(const Json& row, const char* key)
{
    const Json* value = find(row, key, [](const Json& v) { return v.is_boolean(); });
    return value ? std::optional<bool>(value->get<bool>()) : std::nullopt;
}

std::optional<QDateTime> instant(const Json& row, const char* key)
{
    const auto it = row.find(key);
    if (it == row.end())
        return std::nullopt;
    std::optional<QDateTime> result;
    // Only a bare integer counts as milliseconds; the {"value": …} wrapper is accepted for texts
    // alone, because find() is asked only for strings here.
    if (isInteger(*it)) {
        result = QDateTime::fromMSecsSinceEpoch(integerOf(*it), Qt::UTC);
    } else if (const Json* textValue = find(row, key, [](const Json& v) { return v.is_string(); })) {
        const std::string& bytes = textValue->get_ref<const std::string&>();
        result = parseIsoDateTime(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
    }
    // An unparsable text, or an instant that withinFourDigitYears() rejects, makes the column
    // null.
    if (!result || !withinFourDigitYears(*result))
        return std::nullopt;
    return result->toUTC();
}

namespace {

// A column's value when the backup has none of its kind. Texts are empty, numbers 0, flags false and
// nullable columns null, except where a backup row would otherwise be useless or look wrong.
struct BackupDefault {
    const char* field;
    std::variant<qint64, bool, const char*> value;
};

QString textDefault(const std::vector<BackupDefault>& defaults, const char* field)
{
    for (const BackupDefault& d : defaults) {
        if (std::strcmp(d.field, field) == 0)
            return QString::fromLatin1(std::get<const char*>(d.value));
    }
    return QString();
}

template <class T>
T valueDefault(const std::vector<BackupDefault>& defaults, const char* field)
{
    for (const BackupDefault& d : defaults) {
        if (std::strcmp(d.field, field) == 0)
            return std::get<T>(d.value);
    }
    // A field without an entry in the defaults gets 0 or false.
    return T{};
}

// Reads every column of the row type from the row JSON, by its field name and kind.
template <class Row>
Row readRow(const Json& json, const QDateTime& importInstant, const std::vector<BackupDefault>& defaults,
            bool newIdWhenMissing)
{
    Row row;
    const auto& columns = Row::table().columns();
    row.forEachMutable([&](int index, auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        const char* key = columns[size_t(index)].field;
        if constexpr (std::is_same_v<T, QDateTime>) {
            // Every non-null QDateTime column takes the import instant; nothing is read from the
            // JSON for it.
            value = importInstant; // the modification time: the instant of the import
        } else if constexpr (std::is_same_v<T, std::optional<QDateTime>>) {
            value = instant(json, key);
        } else if constexpr (std::is_same_v<T, std::optional<QString>>) {
            value = text(json, key);
        } else if constexpr (std::is_same_v<T, QString>) {
            std::optional<QString> read = text(json, key);
            if (read)
                value = std::move(*read);
            else if (std::strcmp(key, "id") == 0 && newIdWhenMissing)
                value = newUuid();
            else
                value = textDefault(defaults, key);
        } else if constexpr (std::is_same_v<T, ItemKind> || std::is_same_v<T, ListKind>) {
            const std::optional<QString> read = text(json, key);
            // Kinds are read as text and converted by fromText(); a missing kind converts the
            // default, for example "task" for items.
            value = T::fromText(read ? *read : textDefault(defaults, key));
        } else if constexpr (std::is_same_v<T, qint64>) {
            value = integer(json, key).value_or(valueDefault<qint64>(defaults, key));
        } else if constexpr (std::is_same_v<T, bool>) {
            value = boolean(json, key).value_or(valueDefault<bool>(defaults, key));
        } else {
            // The condition depends on T, so the assertion fires only when a row has a column type
            // not handled above.
            static_assert(sizeof(T) == 0, "a column kind the backup reader does not know");
        }
    });
    // Not read from the file: every imported row is sent at the next sync.
    row.dirty = true;
    return row;
}

} // namespace

TaskList list(const Json& row, const QDateTime& importInstant)
{
    // Lists keep their stored id or get an empty one; no new id is made for them.
    static const std::vector<BackupDefault> defaults = {{"type", "todo"}};
    return readRow<TaskList>(row, importInstant, defaults, false);
}

Task task(const Json& row, const QDateTime& importInstant)
{
    static const std::vector<BackupDefault> defaults = {
        {"importance", qint64(3)}, {"titleBold", true}, {"type", "task"}};
    return readRow<Task>(row, importInstant, defaults, true);
}

RepeatSeries series(const Json& row, const QDateTime& importInstant)
{
    static const std::vector<BackupDefault> defaults = {{"deadlineTODMinutesLocal", qint64(3)}};
    return readRow<RepeatSeries>(row, importInstant, defaults, true);
}

} // namespace BackupRows

#include "domain/backup_rows.h"

#include "domain/ids.h"
#include "domain/iso_time.h"

#include <cstdint>
#include <limits>
#include <string>

namespace BackupRows {

namespace {

// The member, or the "value" member of an object standing in its place; nullptr when missing.
template <class Accept>
const Json* find(const Json& row, const char* key, Accept accept)
{
    const auto it = row.find(key);
    if (it == row.end())
        return nullptr;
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
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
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
    if (isInteger(*it)) {
        result = QDateTime::fromMSecsSinceEpoch(integerOf(*it), Qt::UTC);
    } else if (const Json* textValue = find(row, key, [](const Json& v) { return v.is_string(); })) {
        const std::string& bytes = textValue->get_ref<const std::string&>();
        result = parseIsoDateTime(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
    }
    // Instants beyond the calendar's four-digit years cannot be shown or stored faithfully.
    if (!result || !result->isValid())
        return std::nullopt;
    const QDateTime utc = result->toUTC();
    if (utc.date().year() < 1 || utc.date().year() > 9999)
        return std::nullopt;
    return utc;
}

namespace {

QString idOrNew(const Json& row)
{
    std::optional<QString> id = text(row, "id");
    return id ? std::move(*id) : newUuid();
}

} // namespace

TaskList list(const Json& row, const QDateTime& importInstant)
{
    TaskList list;
    list.modifiedAtUtc = importInstant;
    list.dirty = true;
    list.deleted = boolean(row, "deleted").value_or(false);
    list.id = text(row, "id").value_or(QString());
    list.title = text(row, "title").value_or(QString());
    list.type = text(row, "type").value_or(QStringLiteral("todo"));
    return list;
}

Task task(const Json& row, const QDateTime& importInstant)
{
    Task task;
    task.modifiedAtUtc = importInstant;
    task.dirty = true;
    task.deleted = boolean(row, "deleted").value_or(false);
    task.id = idOrNew(row);
    task.seriesId = text(row, "seriesId");
    task.title = text(row, "title").value_or(QString());
    task.importance = integer(row, "importance").value_or(3);
    task.titleBold = boolean(row, "titleBold").value_or(true);
    task.listId = text(row, "listId").value_or(QString());
    task.type = text(row, "type").value_or(QStringLiteral("task"));
    task.timeToComplete = integer(row, "timeToComplete").value_or(0);
    task.note = text(row, "note").value_or(QString());
    task.deadlineUtc = instant(row, "deadlineUtc");
    task.isAllDay = boolean(row, "isAllDay").value_or(false);
    task.dateTimeCompleted = instant(row, "dateTimeCompleted");
    task.sortOrder = integer(row, "sortOrder").value_or(0);
    task.alertOffsets = text(row, "alertOffsets");
    return task;
}

RepeatSeries series(const Json& row, const QDateTime& importInstant)
{
    RepeatSeries series;
    series.modifiedAtUtc = importInstant;
    series.dirty = true;
    series.deleted = boolean(row, "deleted").value_or(false);
    series.id = idOrNew(row);
    series.repeatRule = text(row, "repeatRule").value_or(QString());
    series.timeZone = text(row, "timeZone").value_or(QString());
    series.deadlineTODMinutesLocal = integer(row, "deadlineTODMinutesLocal").value_or(3);
    series.repeatExceptionsJson = text(row, "repeatExceptionsJson").value_or(QString());
    series.templateJson = text(row, "templateJson").value_or(QString());
    return series;
}

} // namespace BackupRows

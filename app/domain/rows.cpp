/*
 * Turns the column lists of rows.h into table descriptions and gives each row and change-set type
 * its conversions: a change set with every field copied, the row JSON in both directions, and a
 * readable text. Each conversion is one template that walks the members with forEach or
 * forEachMutable and looks up the column at the same index in the table's column list, so member
 * order and column order must stay identical. JsonValueReader reports a bad value by returning
 * what it expected, and rowFromJson turns that into a RowJsonError naming the table and the key.
 */
#include "domain/rows.h"
#include "engine/utf8_text.h"

#include <QStringList>

#include <cstdint>
#include <limits>
#include <ostream>

namespace {

using Json = nlohmann::ordered_json;

// ---- Table descriptions from the column lists

#define BRAMBLEWORX_COLUMN_INFO(field, sqlName, Type, nullable, value, required)                                       \
    ColumnInfo{sqlName, #field, ColumnType<Type>::kind, nullable, sqlDefaultOf(value), required},

// The field names both the row's member and the change set's member, so this expands only inside a
// row member function that has a local named changes.
#define BRAMBLEWORX_COPY_TO_CHANGES(field, ...) changes.field = field;

// ---- Row JSON values

Json jsonValue(const QDateTime& value, JsonTime time)
{
    // An invalid date-time, such as a default-constructed one, is written as null rather than as a
    // number.
    if (!value.isValid())
        return nullptr;
    const qint64 ms = value.toMSecsSinceEpoch();
    // Seconds come from integer division, which truncates toward zero: 1500 ms gives 1 and -1500
    // ms gives -1.
    return time == JsonTime::Milliseconds ? ms : ms / 1000;
}
Json jsonValue(bool value, JsonTime)
{
    return value;
}
Json jsonValue(qint64 value, JsonTime)
{
    return value;
}
Json jsonValue(const QString& value, JsonTime)
{
    return value.toStdString();
}
Json jsonValue(const ItemKind& value, JsonTime)
{
    return value.text().toStdString();
}
Json jsonValue(const ListKind& value, JsonTime)
{
    return value.text().toStdString();
}
template <class T>
Json jsonValue(const std::optional<T>& value, JsonTime time)
{
    // An empty optional becomes JSON null; a present one goes through the overload of its inner
    // type.
    return value ? jsonValue(*value, time) : Json(nullptr);
}

template <class Row>
Json rowJson(const Row& row, JsonTime time)
{
    // ordered_json keeps insertion order, so the keys come out in column order, each under its
    // column's field name.
    Json json = Json::object();
    const auto& columns = Row::table().columns();
    row.forEach([&](int index, const auto& value) { json[columns[index].field] = jsonValue(value, time); });
    return json;
}

// Reads one value of the row JSON, or says what it should have been.
class JsonValueReader {
public:
    // Holds a reference to the JSON value, so a reader must not outlive it. Each read writes out
    // only on success and returns null; on failure it returns a phrase saying what was expected.
    JsonValueReader(const Json& json, JsonTime time)
        : m_json(json)
        , m_time(time)
    {
    }

    const char* read(QString& out) const
    {
        if (!m_json.is_string())
            return "a string";
        out = engine::utf8Text(m_json.get_ref<const std::string&>());
        return nullptr;
    }
    // Kinds are read as strings and handed to fromText, so any string passes this check.
    template <class Kind, std::enable_if_t<std::is_same_v<Kind, ItemKind> || std::is_same_v<Kind, ListKind>, int> = 0>
    const char* read(Kind& out) const
    {
        QString text;
        if (const char* expected = read(text))
            return expected;
        out = Kind::fromText(text);
        return nullptr;
    }
    const char* read(bool& out) const
    {
        if (!m_json.is_boolean())
            return "a boolean";
        out = m_json.get<bool>();
        return nullptr;
    }
    const char* read(qint64& out) const
    {
        // Non-negative JSON integers may be stored unsigned, and is_number_integer is true for
        // them too, so this branch must come first; otherwise values of 2^63 and above would reach
        // get<qint64>.
        if (m_json.is_number_unsigned()) {
            const auto value = m_json.get<std::uint64_t>();
            if (value > std::uint64_t(std::numeric_limits<qint64>::max()))
                return "an integer in range";
            out = qint64(value);
            return nullptr;
        }
        // Floating-point numbers are refused even when whole: 1.0 is not an integer here.
        if (!m_json.is_number_integer())
            return "an integer";
        out = m_json.get<qint64>();
        return nullptr;
    }
    const char* read(QDateTime& out) const
    {
        // Beyond about 292 million years either way QDateTime cannot hold the instant.
        constexpr qint64 kMaxMs = qint64(9'000'000'000'000'000);
        const char* expected = m_time == JsonTime::Milliseconds ? "an integer of milliseconds since 1970"
                                                                : "an integer of seconds since 1970";
        // A failed integer read is reported with this reader's own time wording, not the integer
        // one.
        qint64 value = 0;
        if (read(value))
            return expected;
        // The seconds limit is scaled so the multiplication below cannot overflow: 9e15 seconds
        // times 1000 is 9e18, under the qint64 maximum of about 9.22e18.
        const qint64 limit = m_time == JsonTime::Milliseconds ? kMaxMs : kMaxMs / 1000;
        if (value > limit || value < -limit)
            return expected;
        out = QDateTime::fromMSecsSinceEpoch(m_time == JsonTime::Milliseconds ? value : value * 1000, Qt::UTC);
        return nullptr;
    }
    // JSON null never reaches this; rowFromJson handles it before reading.
    template <class T>
    const char* read(std::optional<T>& out) const
    {
        T value{};
        if (const char* expected = read(value))
            return expected;
        out = std::move(value);
        return nullptr;
    }

private:
    const Json& m_json;
    JsonTime m_time;
};

// Checks each column in order and throws at the first problem; JSON keys that name no column are
// never looked up, so they are ignored.
template <class Row>
Row rowFromJson(const Json& json, JsonTime time)
{
    const TableInfo& table = Row::table();
    const auto fail = [&](const std::string& problem) {
        throw RowJsonError("Cannot read a row of " + std::string(table.sqlName()) + ": " + problem);
    };
    if (!json.is_object())
        fail(std::string("expected a JSON object, not ") + json.type_name());
    Row row;
    const auto& columns = table.columns();
    row.forEachMutable([&](int index, auto& value) {
        const ColumnInfo& column = columns[index];
        // The quoted field name with a trailing space, used to begin every message about this
        // column.
        const std::string key = std::string("\"") + column.field + "\" ";
        const auto found = json.find(column.field);
        if (found == json.end()) {
            // A left-out key keeps the member's initial value, which comes from the default in the
            // column list.
            if (!column.mayBeLeftOut())
                fail(key + "is missing");
            return;
        }
        if (found->is_null()) {
            if (!column.nullable)
                fail(key + "must not be null");
            // Only nullable columns get here, and their members are optionals, so this leaves the
            // member empty.
            value = std::remove_cvref_t<decltype(value)>{};
            return;
        }
        // For a float in an integer column the message reads: Cannot read a row of tasks:
        // "importance" must be an integer, not number 1.5.
        if (const char* expected = JsonValueReader(*found, time).read(value))
            fail(key + "must be " + expected + (column.nullable ? " or null" : "") + ", not " + found->type_name()
                 + (found->is_number() ? " " + found->dump() : std::string()));
    });
    return row;
}

// ---- Readable texts

QString textOf(const QDateTime& value)
{
    // Always printed in UTC with milliseconds and a Z suffix, so the text does not depend on the
    // local zone.
    return value.isValid() ? value.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz'Z'"))
                           : QStringLiteral("null");
}
QString textOf(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
QString textOf(qint64 value)
{
    return QString::number(value);
}
QString textOf(const QString& value)
{
    return value;
}
QString textOf(const ItemKind& value)
{
    return value.text();
}
QString textOf(const ListKind& value)
{
    return value.text();
}
template <class T>
QString textOf(const std::optional<T>& value)
{
    return value ? textOf(*value) : QStringLiteral("null");
}
// Tells the three states of a change-set field apart: absent, present but null, and present with a
// value.
template <class T>
QString textOf(const Field<T>& field)
{
    if (field.isAbsent())
        return QStringLiteral("Value.absent()");
    return QStringLiteral("Value(") + (field.isNull() ? QStringLiteral("null") : textOf(field.value()))
           + QLatin1Char(')');
}

// Builds ClassName(field: text, ...) in column order; for change sets a rowid entry is appended,
// always shown as absent.
template <class Value>
QString describe(const char* className, const Value& value, bool withRowid)
{
    QStringList parts;
    const auto& columns = Value::table().columns();
    value.forEach([&](int index, const auto& field) {
        parts << QString::fromLatin1(columns[index].field) + QStringLiteral(": ") + textOf(field);
    });
    if (withRowid)
        parts << QStringLiteral("rowid: Value.absent()");
    return QString::fromLatin1(className) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace

const TableInfo& taskListsTable()
{
    // A function-local static, built once on first call; later calls return the same object.
    static const TableInfo table(0, "task_lists", {BRAMBLEWORX_TASK_LIST_COLUMNS(BRAMBLEWORX_COLUMN_INFO)});
    return table;
}

const TableInfo& tasksTable()
{
    static const TableInfo table(1, "tasks", {BRAMBLEWORX_TASK_COLUMNS(BRAMBLEWORX_COLUMN_INFO)});
    return table;
}

const TableInfo& repeatSeriessTable()
{
    static const TableInfo table(2, "repeat_seriess", {BRAMBLEWORX_REPEAT_SERIES_COLUMNS(BRAMBLEWORX_COLUMN_INFO)});
    return table;
}

const std::vector<const TableInfo*>& allTables()
{
    // Pointers to the three statics above, in their order of definition.
    static const std::vector<const TableInfo*> tables{&taskListsTable(), &tasksTable(), &repeatSeriessTable()};
    return tables;
}

TaskListsCompanion TaskList::toCompanion() const
{
    TaskListsCompanion changes;
    // Expands to one assignment per column, so every field of the change set is set.
    BRAMBLEWORX_TASK_LIST_COLUMNS(BRAMBLEWORX_COPY_TO_CHANGES)
    return changes;
}

TasksCompanion Task::toCompanion() const
{
    TasksCompanion changes;
    BRAMBLEWORX_TASK_COLUMNS(BRAMBLEWORX_COPY_TO_CHANGES)
    return changes;
}

RepeatSeriessCompanion RepeatSeries::toCompanion() const
{
    RepeatSeriessCompanion changes;
    BRAMBLEWORX_REPEAT_SERIES_COLUMNS(BRAMBLEWORX_COPY_TO_CHANGES)
    return changes;
}

nlohmann::ordered_json TaskList::toJson(JsonTime time) const
{
    return rowJson(*this, time);
}
nlohmann::ordered_json Task::toJson(JsonTime time) const
{
    return rowJson(*this, time);
}
nlohmann::ordered_json RepeatSeries::toJson(JsonTime time) const
{
    return rowJson(*this, time);
}

TaskList TaskList::fromJson(const nlohmann::ordered_json& json, JsonTime time)
{
    return rowFromJson<TaskList>(json, time);
}
Task Task::fromJson(const nlohmann::ordered_json& json, JsonTime time)
{
    return rowFromJson<Task>(json, time);
}
RepeatSeries RepeatSeries::fromJson(const nlohmann::ordered_json& json, JsonTime time)
{
    return rowFromJson<RepeatSeries>(json, time);
}

QString TaskList::toString() const
{
    // Rows are printed without the rowid entry that change-set texts carry.
    return describe("TaskList", *this, false);
}
QString Task::toString() const
{
    return describe("Task", *this, false);
}
QString RepeatSeries::toString() const
{
    return describe("RepeatSeries", *this, false);
}
QString TaskListsCompanion::toString() const
{
    return describe("TaskListsCompanion", *this, true);
}
QString TasksCompanion::toString() const
{
    return describe("TasksCompanion", *this, true);
}
QString RepeatSeriessCompanion::toString() const
{
    return describe("RepeatSeriessCompanion", *this, true);
}

// Streams the toString text, so tests and debug output show the same form.
std::ostream& operator<<(std::ostream& out, const TaskList& row)
{
    return out << row.toString().toStdString();
}
std::ostream& operator<<(std::ostream& out, const Task& row)
{
    return out << row.toString().toStdString();
}
std::ostream& operator<<(std::ostream& out, const RepeatSeries& row)
{
    return out << row.toString().toStdString();
}
std::ostream& operator<<(std::ostream& out, const TaskListsCompanion& c)
{
    return out << c.toString().toStdString();
}
std::ostream& operator<<(std::ostream& out, const TasksCompanion& c)
{
    return out << c.toString().toStdString();
}
std::ostream& operator<<(std::ostream& out, const RepeatSeriessCompanion& c)
{
    return out << c.toString().toStdString();
}

#include "domain/rows.h"


#include <QStringList>

#include <ostream>

namespace {

using Json = nlohmann::ordered_json;

Json jsonValue(const QDateTime& value)
{
    return value.isValid() ? Json(value.toMSecsSinceEpoch()) : Json(nullptr);
}
Json jsonValue(bool value) { return value; }
Json jsonValue(qint64 value) { return value; }
Json jsonValue(const QString& value) { return value.toStdString(); }
template <class T>
Json jsonValue(const std::optional<T>& value)
{
    return value ? jsonValue(*value) : Json(nullptr);
}

QString textOf(const QDateTime& value)
{
    return value.isValid() ? value.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz'Z'"))
                           : QStringLiteral("null");
}
QString textOf(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
QString textOf(qint64 value) { return QString::number(value); }
QString textOf(const QString& value) { return value; }
template <class T>
QString textOf(const std::optional<T>& value)
{
    return value ? textOf(*value) : QStringLiteral("null");
}
template <class T>
QString textOf(const Field<T>& field)
{
    if (field.isAbsent())
        return QStringLiteral("Value.absent()");
    return QStringLiteral("Value(%1)").arg(field.isNull() ? QStringLiteral("null") : textOf(field.value()));
}

template <class Row>
Json rowJson(const Row& row)
{
    Json json = Json::object();
    const auto& columns = Row::table().columns();
    row.forEach([&](int index, const auto& value) { json[columns[index].field] = jsonValue(value); });
    return json;
}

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

TaskListsCompanion TaskList::toCompanion() const
{
    TaskListsCompanion c;
    c.modifiedAtUtc = modifiedAtUtc;
    c.deleted = deleted;
    c.dirty = dirty;
    c.id = id;
    c.title = title;
    c.type = type;
    return c;
}

TasksCompanion Task::toCompanion() const
{
    TasksCompanion c;
    c.modifiedAtUtc = modifiedAtUtc;
    c.deleted = deleted;
    c.dirty = dirty;
    c.id = id;
    c.seriesId = seriesId;
    c.title = title;
    c.importance = importance;
    c.titleBold = titleBold;
    c.listId = listId;
    c.type = type;
    c.timeToComplete = timeToComplete;
    c.note = note;
    c.deadlineUtc = deadlineUtc;
    c.isAllDay = isAllDay;
    c.dateTimeCompleted = dateTimeCompleted;
    c.sortOrder = sortOrder;
    c.alertOffsets = alertOffsets;
    return c;
}

RepeatSeriessCompanion RepeatSeries::toCompanion() const
{
    RepeatSeriessCompanion c;
    c.modifiedAtUtc = modifiedAtUtc;
    c.deleted = deleted;
    c.dirty = dirty;
    c.id = id;
    c.repeatRule = repeatRule;
    c.timeZone = timeZone;
    c.deadlineTODMinutesLocal = deadlineTODMinutesLocal;
    c.repeatExceptionsJson = repeatExceptionsJson;
    c.templateJson = templateJson;
    return c;
}

nlohmann::ordered_json TaskList::toJson() const { return rowJson(*this); }
nlohmann::ordered_json Task::toJson() const { return rowJson(*this); }
nlohmann::ordered_json RepeatSeries::toJson() const { return rowJson(*this); }

QString TaskList::toString() const { return describe("TaskList", *this, false); }
QString Task::toString() const { return describe("Task", *this, false); }
QString RepeatSeries::toString() const { return describe("RepeatSeries", *this, false); }
QString TaskListsCompanion::toString() const { return describe("TaskListsCompanion", *this, true); }
QString TasksCompanion::toString() const { return describe("TasksCompanion", *this, true); }
QString RepeatSeriessCompanion::toString() const { return describe("RepeatSeriessCompanion", *this, true); }

std::ostream& operator<<(std::ostream& out, const TaskList& row) { return out << row.toString().toStdString(); }
std::ostream& operator<<(std::ostream& out, const Task& row) { return out << row.toString().toStdString(); }
std::ostream& operator<<(std::ostream& out, const RepeatSeries& row) { return out << row.toString().toStdString(); }
std::ostream& operator<<(std::ostream& out, const TaskListsCompanion& c) { return out << c.toString().toStdString(); }
std::ostream& operator<<(std::ostream& out, const TasksCompanion& c) { return out << c.toString().toStdString(); }
std::ostream& operator<<(std::ostream& out, const RepeatSeriessCompanion& c)
{
    return out << c.toString().toStdString();
}

/*
 * Converts the editor's working copy to and from the JSON kept while the app is paused, and to and
 * from stored rows. Writing first sets every draft key to null, so the saved object always has the
 * same keys in the same order. Reading checks the required keys and reads the shared item fields
 * through DraftReader. It takes date-times leniently, as UTC or as none. The shared fields also go
 * between rows, drafts and series templates through copyItemFields.
 */
#include "presentation/task_editor_data.h"

#include "domain/alert_offsets.h"
#include "domain/clock.h"
#include "domain/iso_time.h"
#include "domain/item_fields.h"
#include "domain/json_fields.h"
#include "domain/local_time.h"
#include "domain/recurrence_rule.h"
#include "domain/series_template.h"
#include "engine/utf8_text.h"

#include <cmath>
#include <limits>

namespace {

using Json = nlohmann::ordered_json;

Json text(const QString& value)
{
    return value.toStdString();
}

Json optionalText(const std::optional<QString>& value)
{
    return value ? text(*value) : Json(nullptr);
}

Json optionalDateTime(const std::optional<QDateTime>& value)
{
    // An invalid date-time is written as null, like a missing one, so it reads back as none.
    return value && value->isValid() ? text(isoUtcText(*value)) : Json(nullptr);
}

using EditorFields = JsonFields<TaskEditorDataError>;

// A non-empty ISO text; anything else, and a text that does not parse, is no value.
std::optional<QDateTime> dateTimeOrNone(const EditorFields& fields, const char* key)
{
    const EditorFields::Json* value = fields.member(key);
    if (!value || !value->is_string())
        return std::nullopt;
    // Unlike the other keys, an empty or unparsable date-time text gives none rather than
    // throwing. A parsed value is converted to UTC.
    const QString textValue = engine::utf8Text(value->get_ref<const std::string&>());
    if (textValue.isEmpty())
        return std::nullopt;
    std::optional<QDateTime> parsed = parseIsoDateTime(textValue);
    if (parsed)
        parsed = parsed->toUTC();
    return parsed;
}

QList<OptionalDuration> offsetsOf(const EditorFields& fields)
{
    QList<OptionalDuration> offsets;
    // A missing key gives an empty list, and a value that is not an array throws. Each element
    // that is not a usable whole number becomes a "None" entry instead of failing the read.
    const Json* value = fields.member("alertOffsets");
    if (!value)
        return offsets;
    if (!value->is_array())
        fields.fail("alertOffsets", std::string("must be an array or null, not ") + value->type_name());
    for (const Json& element : *value) {
        // An unsigned value above the qint64 maximum is checked first, since reading it as qint64
        // would not fit.
        if (element.is_number_unsigned()
            && element.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max())) {
            offsets << std::nullopt;
        } else if (element.is_number_integer()) {
            offsets << Duration(element.get<qint64>());
        } else if (element.is_number_float() && std::isfinite(element.get<double>())
                   && std::fabs(element.get<double>()) < 9.0e15) {
            // A finite float under 9e15 in size is rounded to the nearest whole number, so 90.6
            // becomes 91. Strings, NaN and larger floats fall through to "None".
            offsets << Duration(qint64(std::llround(element.get<double>())));
        } else {
            offsets << std::nullopt;
        }
    }
    return offsets;
}

// A draft's item fields: a missing or null key keeps the default, a wrong type throws.
struct DraftReader {
    const EditorFields& fields;

    void read(const char* key, QString& out) const { out = fields.text(key).value_or(out); }
    // An absent type keeps the default kind; ItemKind::fromText decides what an unrecognised text
    // becomes.
    void read(const char* key, ItemKind& out) const
    {
        if (const std::optional<QString> text = fields.text(key))
            out = ItemKind::fromText(*text);
    }
    void read(const char* key, qint64& out) const { out = fields.integer(key).value_or(out); }
    void read(const char* key, bool& out) const { out = fields.boolean(key).value_or(out); }
    // The key is ignored, because offsetsOf always reads "alertOffsets".
    void read(const char*, QList<OptionalDuration>& out) const { out = offsetsOf(fields); }
};

// The draft's keys in the order it is saved in.
constexpr const char* kDraftKeys[] = {"listId",
                                      "sortOrder",
                                      "type",
                                      "title",
                                      "note",
                                      "importance",
                                      "titleBold",
                                      "timeToComplete",
                                      "deadlineUtc",
                                      "isAllDay",
                                      "alertOffsets",
                                      "seriesId",
                                      "dateTimeCompleted",
                                      "isDone",
                                      "completedUtc",
                                      "recurrenceJson",
                                      "recurrenceExceptionsHR"};

} // namespace

Json TaskEditorData::toJson() const
{
    Json map = Json::object();
    for (const char* key : kDraftKeys)
        map[key] = nullptr;
    writeItemFields(map, *this);
    map["sortOrder"] = sortOrder;
    map["deadlineUtc"] = optionalDateTime(deadlineUtc);
    map["seriesId"] = optionalText(seriesId);
    map["dateTimeCompleted"] = optionalDateTime(dateTimeCompleted);
    map["isDone"] = isDone;
    map["completedUtc"] = optionalDateTime(completedUtc);
    map["recurrenceJson"] = optionalText(recurrenceJson);
    map["recurrenceExceptionsHR"] = optionalText(recurrenceExceptionsHR);
    return map;
}

TaskEditorData TaskEditorData::fromJson(const Json& map)
{
    const EditorFields fields(map, "Cannot read the saved editor");
    TaskEditorData d;
    // These two are only checked here; their values arrive through readItemFields. A missing
    // "isDone" reads as false.
    fields.requiredText("listId");
    fields.requiredText("type");
    readItemFields(DraftReader{fields}, d);
    d.sortOrder = fields.requiredInteger("sortOrder");
    d.isDone = fields.boolean("isDone").value_or(false);
    d.deadlineUtc = dateTimeOrNone(fields, "deadlineUtc");
    d.dateTimeCompleted = dateTimeOrNone(fields, "dateTimeCompleted");
    d.completedUtc = dateTimeOrNone(fields, "completedUtc");
    d.seriesId = fields.text("seriesId");
    d.recurrenceJson = fields.text("recurrenceJson");
    d.recurrenceExceptionsHR = fields.text("recurrenceExceptionsHR");
    return d;
}

TaskEditorData TaskEditorData::copy() const
{
    // Plain value members: the copy owns its own offsets list.
    return *this;
}

TaskEditorData TaskEditorData::fromDbTask(const Task& t)
{
    TaskEditorData d;
    copyItemFields(d, t);
    d.seriesId = t.seriesId;
    d.sortOrder = t.sortOrder;
    d.deadlineUtc = t.deadlineUtc;
    // The row's completion becomes completedUtc, and dateTimeCompleted stays empty. The recurrence
    // fields are set to empty texts rather than none, so ruleStrHr gives "" for them.
    d.isDone = t.dateTimeCompleted.has_value();
    d.completedUtc = t.dateTimeCompleted;
    d.recurrenceJson = QString();
    d.recurrenceExceptionsHR = QString();
    return d;
}

Task TaskEditorData::toDbTask(const QString& id) const
{
    Task t;
    t.modifiedAtUtc = Clock::nowUtc();
    // Every converted row is live and marked dirty. It carries completedUtc, not
    // dateTimeCompleted, as its completion.
    t.deleted = false;
    t.dirty = true;
    t.id = id;
    copyItemFields(t, *this);
    t.seriesId = seriesId;
    t.deadlineUtc = deadlineUtc;
    t.dateTimeCompleted = completedUtc;
    t.sortOrder = sortOrder;
    return t;
}

QString TaskEditorData::ruleStrHr() const
{
    if (!recurrenceJson || recurrenceJson->isEmpty())
        return QString();
    RecurrenceRule rule = RecurrenceRule::fromJson(*recurrenceJson);
    // Only a rule without an anchor takes one, from the deadline's local time. An empty exceptions
    // list is passed.
    if (!rule.anchorLocal && deadlineUtc && deadlineUtc->isValid())
        rule = rule.copyWith({.anchorLocal = toLocal(*deadlineUtc)});
    return rule.taskRecurrenceRuleToHR(QStringLiteral("[]"));
}

SeriesTemplate seriesTemplateFromEditorData(const TaskEditorData& d)
{
    SeriesTemplate t;
    // Only the shared item fields are carried; series id, deadline, sort order and completion are
    // not.
    copyItemFields(t, d);
    return t;
}

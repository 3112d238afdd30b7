/*
 * Converts a series template to and from JSON text. encode writes the fields through
 * writeItemFields. decode parses with engine::parseBoundedJsonText, requires an object, and passes
 * a TemplateReader to readItemFields, whose read overloads fill each field through textOr,
 * integerOr and boolOr. Those helpers treat a missing or null key as absent and return the field's
 * current value, so the default-constructed result supplies the defaults. A value of the wrong
 * type ends the decode with SeriesTemplateError.
 */
#include "domain/series_template.h"

#include "domain/item_fields.h"
#include "domain/rows.h"
#include "engine/bounded_json.h"
#include "engine/utf8_text.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

using Json = nlohmann::ordered_json;

// Being noreturn lets integerOr end with this call and no return statement.
[[noreturn]] void wrongType(const char* key, const char* expected)
{
    throw SeriesTemplateError(std::string("Series template key \"") + key + "\" is not " + expected);
}

const Json* member(const Json& object, const char* key)
{
    auto found = object.find(key);
    // Null counts as missing, so {"title": null} keeps the fallback.
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

QString textOr(const Json& object, const char* key, const QString& fallback)
{
    const Json* value = member(object, key);
    if (!value)
        return fallback;
    if (!value->is_string())
        wrongType(key, "a string");
    return engine::utf8Text(value->get_ref<const std::string&>());
}

qint64 integerOr(const Json& object, const char* key, qint64 fallback)
{
    const Json* value = member(object, key);
    if (!value)
        return fallback;
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number_float()) {
        const double number = value->get<double>();
        // 9.2e18 lies just under the qint64 maximum of about 9.22e18, so a passing float truncates
        // without overflow: 12.9 gives 12 and -12.9 gives -12.
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
            wrongType(key, "a whole number in range");
        return qint64(std::trunc(number));
    }
    wrongType(key, "a number");
}

bool boolOr(const Json& object, const char* key, bool fallback)
{
    const Json* value = member(object, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        wrongType(key, "a boolean");
    return value->get<bool>();
}

// A template's keys: a missing or null one keeps the default, a number is truncated, a wrong type throws.
struct TemplateReader {
    const Json& json;

    void read(const char* key, QString& out) const { out = textOr(json, key, out); }
    // The current kind's text is the fallback, so a missing key gives back the same kind through
    // fromText.
    void read(const char* key, ItemKind& out) const { out = ItemKind::fromText(textOr(json, key, out.text())); }
    void read(const char* key, qint64& out) const { out = integerOr(json, key, out); }
    void read(const char* key, bool& out) const { out = boolOr(json, key, out); }
    // A missing or null key leaves the optional as it was, so it is not set to an empty text; a
    // present string sets it.
    void read(const char* key, std::optional<QString>& out) const
    {
        if (member(json, key))
            out = textOr(json, key, QString());
    }
};

} // namespace

QString SeriesTemplate::encode() const
{
    Json json = Json::object();
    writeItemFields(json, *this);
    // Compact output; with ensure_ascii off non-ASCII stays raw UTF-8, and replace substitutes
    // invalid UTF-8 instead of making dump throw.
    return QString::fromStdString(json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

SeriesTemplate SeriesTemplate::decode(const QString& text)
{
    QString why;
    // why receives the parser's reason, which goes into the error message.
    const std::optional<Json> parsed = engine::parseBoundedJsonText(text, &why);
    if (!parsed)
        throw SeriesTemplateError("Series template cannot be read because " + why.toStdString());
    const Json& json = *parsed;
    if (!json.is_object())
        throw SeriesTemplateError("Series template is not a JSON object");

    SeriesTemplate result;
    readItemFields(TemplateReader{json}, result);
    return result;
}

SeriesTemplate seriesTemplateFromTask(const Task& task)
{
    SeriesTemplate result;
    copyItemFields(result, task);
    return result;
}

/*
 * Converts a series' exception days between a std::set of day numbers and their JSON array text.
 * The strict decoder throws on bad input, while the lenient one drops whatever it cannot read. A
 * friendly summary is built on top of the strict decoder.
 */
#include "domain/exception_days.h"

#include "domain/friendly_text.h"
#include "domain/local_time.h"
#include "engine/bounded_json.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {

using Json = nlohmann::ordered_json;

// A JSON number as a whole day, truncated; nothing for anything else.
std::optional<qint64> dayOf(const Json& value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return qint64(u);
        return std::nullopt;
    }
    // Floats are truncated toward zero, so 3.9 gives 3 and -2.5 gives -2. The 9e15 bound keeps the
    // value where doubles are still exact and where qint64 cannot overflow.
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        if (std::isfinite(d) && std::fabs(d) < 9.0e15)
            return qint64(d);
    }
    return std::nullopt;
}

} // namespace

QString encodeExceptions(const std::set<qint64>& days)
{
    Json array = Json::array();
    for (qint64 day : days)
        array.push_back(day);
    return QString::fromStdString(array.dump());
}

std::set<qint64> decodeExceptions(const QString& text)
{
    std::set<qint64> days;
    if (text.isEmpty())
        return days;
    QString why;
    const std::optional<Json> parsed = engine::parseBoundedJsonText(text, &why);
    if (!parsed)
        throw ExceptionDaysError("Exception days cannot be read because " + why.toStdString());
    const Json& value = *parsed;
    if (!value.is_array())
        throw ExceptionDaysError(std::string("Exception days are not a JSON array but ") + value.type_name());
    for (const Json& element : value) {
        const std::optional<qint64> day = dayOf(element);
        if (!day)
            throw ExceptionDaysError("Exception days hold a value that is not a day number: " + element.dump());
        // The set drops repeats and sorts, so "[5,3,3]" decodes to {3,5}.
        days.insert(*day);
    }
    return days;
}

QSet<qint64> decodeExceptionDaysOrNone(const QString& text)
{
    QSet<qint64> days;
    if (text.isEmpty())
        return days;
    const std::optional<Json> value = engine::parseBoundedJsonText(text);
    // A parse failure or a non-array gives no days; non-number elements are skipped one by one.
    if (!value || !value->is_array())
        return days;
    for (const Json& element : *value) {
        if (const std::optional<qint64> day = dayOf(element))
            days.insert(*day);
    }
    return days;
}

QString exceptionDaysText(const QString& exceptionsJson, std::optional<qint64> fromDay, std::optional<int> limit)
{
    std::set<qint64> decoded;
    try {
        decoded = decodeExceptions(exceptionsJson);
    } catch (const ExceptionDaysError&) {
        return QStringLiteral("Bad Json");
    }
    // lower_bound keeps fromDay itself when it is an exception day.
    const std::vector<qint64> days(fromDay ? decoded.lower_bound(*fromDay) : decoded.begin(), decoded.end());
    if (days.empty())
        return QString();
    // For example, five days with a limit of 2 name two of them and add " and 3 more".
    const std::size_t named = limit ? std::min(days.size(), std::size_t(*limit)) : days.size();
    QStringList texts;
    for (std::size_t i = 0; i < named; ++i)
        texts << formatFriendlyDateTimeDay(localMidnight(localDateFromEpochDay(days[i])));
    QString text = texts.join(QStringLiteral(", "));
    if (days.size() > named)
        text += QStringLiteral(" and %1 more").arg(days.size() - named);
    // The leading space lets the result be appended directly after other text.
    return QStringLiteral(" (except ") + text + QLatin1Char(')');
}

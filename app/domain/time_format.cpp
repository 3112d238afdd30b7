/*
 * Keeps the app-wide time format text in one function-local static that starts as "24HR".
 */
#include "domain/time_format.h"

namespace {

QString& storage()
{
    static QString format = QStringLiteral("24HR");
    return format;
}

} // namespace

QString TimeFormat::current()
{
    return storage();
}

void TimeFormat::set(const QString& format)
{
    storage() = format;
}

bool TimeFormat::is24Hour()
{
    return storage() == QLatin1String("24HR");
}

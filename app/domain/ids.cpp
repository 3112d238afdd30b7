#include "domain/ids.h"

#include <QUuid>

namespace {

// Generated once at random for this application; it must never change: every device and every version
// that shares data derives occurrence ids from it.
constexpr char kOccurrenceNamespace[] = "41c80101-7035-495e-a487-d2ff3e63de85";

const QUuid& occurrenceNamespace()
{
    static const QUuid ns = [] {
        const QUuid parsed = QUuid::fromString(QLatin1String(kOccurrenceNamespace));
        Q_ASSERT(!parsed.isNull() && parsed.variant() == QUuid::DCE);
        return parsed;
    }();
    return ns;
}

} // namespace

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString occurrenceId(const QString& seriesId, const QDateTime& deadline)
{
    const qint64 secs = deadline.toMSecsSinceEpoch() / 1000;
    const QByteArray name = seriesId.toUtf8() + '|' + QByteArray::number(secs);
    return QUuid::createUuidV5(occurrenceNamespace(), name).toString(QUuid::WithoutBraces);
}

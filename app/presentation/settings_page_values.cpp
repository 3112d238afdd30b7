/*
 * Works out the settings page's texts and small rules apart from its widgets. Only AdminTapCounter
 * keeps state between calls: its run count and the time of the last tap.
 */
#include "presentation/settings_page_values.h"

#include "domain/alarm_sounds.h"
#include "domain/local_time.h"

#include <QTimeZone>
#include <QUrl>

QString settingsVersionLine(const QString& version, const QString& build, bool adminMode)
{
    return QStringLiteral("App Version: ") + version + QStringLiteral(" build: ") + build
           + QStringLiteral(" compile: RELEASE ") + (adminMode ? QStringLiteral(" (admin)") : QString());
}

bool AdminTapCounter::tap(qint64 nowUs)
{
    bool switches = false;
    // A first tap, or a gap over 2 s, starts a new run at 1. A tap within the gap counts on and
    // switches at the seventh tap and at every later quick one. For example, taps at 0 to 6 s
    // switch on the last, and another at 7 s switches again.
    if (!m_lastTapUs || nowUs - *m_lastTapUs > kMaxGapUs) {
        m_count = 1;
    } else {
        ++m_count;
        switches = m_count >= kTapsToSwitch;
    }
    m_lastTapUs = nowUs;
    return switches;
}

QString shownSoundName(const std::optional<QString>& stored)
{
    // A stored name with no file stem is shown as "None", the same as nothing stored.
    return stored && alarmSoundFileStem(*stored) ? *stored : QStringLiteral("None");
}

QString manualBackupFileName(const QDateTime& localNow)
{
    return localNow.toString(QStringLiteral("yyyy-MM-dd_HH-mm")) + QStringLiteral("-brambleworx-backup.json");
}

QString lastAutoBackupText(const std::optional<QDateTime>& lastUtc)
{
    if (!lastUtc || !lastUtc->isValid())
        return QStringLiteral("Last auto backup: never");
    return QStringLiteral("Last auto backup: ") + toLocal(*lastUtc).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QDate removeOldInitialDate(const QDateTime& nowUtc)
{
    // Steps back exactly 365 days of seconds from the UTC time. When the span holds a leap day,
    // the result is one day later than the same calendar day of the previous year.
    return nowUtc.toUTC().addSecs(-365LL * 24 * 3600).date();
}

QDateTime removeOldCutoff(const QDate& picked)
{
    return QDateTime(picked, QTime(0, 0), QTimeZone::utc());
}

bool isAcceptableServerUrl(const QString& trimmedUrl)
{
    if (trimmedUrl.isEmpty())
        return true;
    const QUrl url(trimmedUrl, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    // Over plain http, only loopback passes: the name localhost, the IPv6 loopback, or the dotted
    // forms below.
    if (host == QLatin1String("localhost") || host == QLatin1String("::1"))
        return true;
    // 127.0.0.0/8, written as four decimal numbers.
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts.front() != QLatin1String("127"))
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0 || value > 255)
            return false;
    }
    return true;
}

/*
 * Checks the small value helpers behind the settings page. Each is a pure function, except the
 * admin tap counter, a small object fed tap times in microseconds, so no store or page is needed.
 * The time cases fix where boundaries fall: the local minute for backup file names, the app zone
 * for the last auto backup line, and UTC midnight for the remove-old cutoff.
 */
#include "presentation/settings_page_values.h"

#include "domain/timezone_utils.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

TEST(AdminTapCounter, SevenTapsEachWithinTwoSecondsSwitchAndEveryFurtherQuickTapSwitchesAgain)
{
    struct Case {
        const char* name;
        qint64 gapUs;
        bool switchesAtSeventh;
    };
    const Case cases[] = {
        {"no gap", 0, true},
        {"1.9 s", 1'900'000, true},
        {"exactly 2 s", 2'000'000, true},
        {"2.000001 s", 2'000'001, false},
    };
    for (const Case& c : cases) {
        AdminTapCounter taps;
        qint64 now = 5'000'000;
        // The first six taps never switch; the seventh is the first that can.
        for (int i = 1; i < 7; ++i) {
            EXPECT_FALSE(taps.tap(now)) << c.name << " tap " << i;
            now += c.gapUs;
        }
        EXPECT_EQ(taps.tap(now), c.switchesAtSeventh) << c.name;
        // After seven quick taps, each further quick tap switches again, while slow taps keep
        // restarting the count.
        EXPECT_EQ(taps.tap(now + c.gapUs), c.switchesAtSeventh) << c.name << " eighth";
    }
}

TEST(AdminTapCounter, APauseStartsTheCountAgain)
{
    AdminTapCounter taps;
    qint64 now = 0;
    for (int i = 0; i < 6; ++i)
        taps.tap(now += 1'000'000);
    EXPECT_EQ(taps.count(), 6);
    // A 3 s pause restarts the count at one with this tap, so six more quick taps follow and only
    // the sixth switches.
    EXPECT_FALSE(taps.tap(now += 3'000'000));
    EXPECT_EQ(taps.count(), 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(taps.tap(now += 100));
    EXPECT_TRUE(taps.tap(now += 100));
}

TEST(SettingsPageValues, VersionLineEndsWithTheAdminSuffixOrTheSpaceAfterRelease)
{
    // A release build's line ends with a space, and the admin suffix is added after it, leaving
    // two spaces before "(admin)".
    EXPECT_EQ(settingsVersionLine(QStringLiteral("1.2.3"), QStringLiteral("45"), false),
              QStringLiteral("App Version: 1.2.3 build: 45 compile: RELEASE "));
    EXPECT_EQ(settingsVersionLine(QStringLiteral("1.2.3"), QStringLiteral("45"), true),
              QStringLiteral("App Version: 1.2.3 build: 45 compile: RELEASE  (admin)"));
}

TEST(SettingsPageValues, SoundNamesOutsideTheTableShowAsNone)
{
    EXPECT_EQ(shownSoundName(QStringLiteral("Klaxon")), QStringLiteral("Klaxon"));
    // Names outside the sound table show as "None", the same as having no sound.
    EXPECT_EQ(shownSoundName(QStringLiteral("Foghorn")), QStringLiteral("None"));
    EXPECT_EQ(shownSoundName(std::nullopt), QStringLiteral("None"));
}

TEST(SettingsPageValues, BackupNamesAndTimesUseTheLocalMinute)
{
    const QDateTime local(QDate(2025, 1, 6), QTime(9, 5, 59));
    // Seconds are dropped, so 09:05:59 names the file with 09-05.
    EXPECT_EQ(manualBackupFileName(local), QStringLiteral("2025-01-06_09-05-brambleworx-backup.json"));
    EXPECT_EQ(lastAutoBackupText(std::nullopt), QStringLiteral("Last auto backup: never"));
    const QDateTime utc(QDate(2025, 1, 6), QTime(9, 5), QTimeZone::utc());
    const QString expected = QStringLiteral("Last auto backup: ")
                             + utc.toTimeZone(TimeZoneUtils::appZone()).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    EXPECT_EQ(lastAutoBackupText(utc), expected);
}

TEST(SettingsPageValues, RemoveOldStartsAYearBackAndCutsAtUtcMidnightOfThePickedDate)
{
    const QDateTime now(QDate(2025, 3, 1), QTime(0, 30), QTimeZone::utc());
    // 2024 is a leap year: 365 days back from 1 March 2025 is 1 March 2024.
    EXPECT_EQ(removeOldInitialDate(now), QDate(2024, 3, 1));
    // The cutoff is midnight UTC of the picked date, with no local zone applied.
    const QDateTime cutoff = removeOldCutoff(QDate(2024, 3, 1));
    EXPECT_EQ(cutoff, QDateTime(QDate(2024, 3, 1), QTime(0, 0), QTimeZone::utc()));
}

TEST(SettingsPageValues, ServerAddressesMustBeHttpsOrHttpToThisComputer)
{
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"https://sync.example.com", true},
        {"HTTPS://sync.example.com:8443/api", true},
        {"http://localhost:8080", true},
        {"http://127.0.0.1:8080", true},
        {"http://[::1]:8080", true},
        {"http://sync.example.com", false},
        {"http://192.168.1.5", false},
        {"ftp://sync.example.com", false},
        {"sync.example.com", false},
        {"https://", false},
    };
    for (const auto& [url, ok] : cases)
        EXPECT_EQ(isAcceptableServerUrl(QString::fromLatin1(url)), ok) << url;
}

} // namespace

/*
 * Checks the alarm sound table: the display names in order, and that every previewable entry's
 * resource opens and begins with a RIFF header. It also checks the name-to-stem lookup, and that
 * only a stem backed by a bundled file can be previewed.
 */
#include "domain/alarm_sounds.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(AlarmSounds, TableHoldsTheNamesInOrderAndEverySoundFileExists)
{
    const QStringList expectedNames = {"None",      "[System sound]", "Amber alert", "Chordal",      "Clock beep",
                                       "EAS alarm", "Klaxon",         "Shop door",   "Slots payout", "Vintage Horn"};
    QStringList names;
    for (const AlarmSound& sound : alarmSounds()) {
        names << sound.name;
        // Entries such as None and the system sound are skipped here, because their stems are
        // rejected, as the second test shows.
        if (canPreviewAlarmSound(sound.fileStem)) {
            QFile file(alarmSoundResourcePath(sound.fileStem));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(sound.name) << " has no file";
            EXPECT_EQ(file.read(4), "RIFF") << qPrintable(sound.name);
        }
    }
    EXPECT_EQ(names, expectedNames);
    // None maps to an empty stem. That differs from nullopt, which means the name is unknown.
    EXPECT_EQ(alarmSoundFileStem("None"), QString());
    EXPECT_EQ(alarmSoundFileStem("[System sound]"), "*SystemSound");
    EXPECT_EQ(alarmSoundFileStem("EAS alarm"), "eas_alarm");
    EXPECT_EQ(alarmSoundFileStem("Vintage Horn"), "vintage_horn");
    EXPECT_EQ(alarmSoundFileStem("Shop door"), "shop_door");
    EXPECT_EQ(alarmSoundFileStem("Air raid siren"), std::nullopt) << "a name from an older table looks up nothing";
}

TEST(AlarmSounds, OnlyAStemWithAFileCanBePreviewed)
{
    EXPECT_TRUE(canPreviewAlarmSound(QString("klaxon")));
    EXPECT_FALSE(canPreviewAlarmSound(QString("")));
    EXPECT_FALSE(canPreviewAlarmSound(QString("*SystemSound")));
    EXPECT_FALSE(canPreviewAlarmSound(std::nullopt));
}

} // namespace

/*
 * Holds the fixed table of alarm sound names and file stems, looks up a stem by name, and maps
 * stems to preview eligibility and resource paths.
 */
#include "domain/alarm_sounds.h"

const QList<AlarmSound>& alarmSounds()
{
    static const QList<AlarmSound> sounds = {
        {QStringLiteral("None"), QString()},
        {QStringLiteral("[System sound]"), QString::fromUtf16(kSystemSoundStem)},
        {QStringLiteral("Amber alert"), QStringLiteral("amber_alert")},
        {QStringLiteral("Chordal"), QStringLiteral("chordal")},
        {QStringLiteral("Clock beep"), QStringLiteral("clock_beep")},
        {QStringLiteral("EAS alarm"), QStringLiteral("eas_alarm")},
        {QStringLiteral("Klaxon"), QStringLiteral("klaxon")},
        {QStringLiteral("Shop door"), QStringLiteral("shop_door")},
        {QStringLiteral("Slots payout"), QStringLiteral("slots_payout")},
        {QStringLiteral("Vintage Horn"), QStringLiteral("vintage_horn")},
    };
    return sounds;
}

std::optional<QString> alarmSoundFileStem(const QString& name)
{
    for (const AlarmSound& sound : alarmSounds()) {
        // Names match exactly, case included, and the first entry with that name wins.
        if (sound.name == name)
            return sound.fileStem;
    }
    // Distinct from the "None" entry, whose stem is present but empty.
    return std::nullopt;
}

bool canPreviewAlarmSound(const std::optional<QString>& soundFile)
{
    // A missing stem, the empty stem of "None" and the system sound stem all give false; "klaxon"
    // gives true.
    return soundFile && !soundFile->isEmpty() && *soundFile != QString::fromUtf16(kSystemSoundStem);
}

QString alarmSoundResourcePath(const QString& fileStem)
{
    return QStringLiteral(":/assets/sounds/%1.wav").arg(fileStem);
}

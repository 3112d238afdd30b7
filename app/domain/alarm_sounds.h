#pragma once

#include <QList>
#include <QString>

#include <optional>

// The alarm sounds the user can choose for tasks and for appointments, in the order they are offered.
struct AlarmSound {
    QString name;
    // The sound file is "sounds/<stem>.wav" among the assets; "" is no sound, kSystemSoundStem the
    // system's notification sound (no file).
    QString fileStem;
};

inline constexpr char16_t kSystemSoundStem[] = u"*SystemSound";

const QList<AlarmSound>& alarmSounds();

// The file stem of a sound name; none for a name the table does not hold (one stored by an older table).
std::optional<QString> alarmSoundFileStem(const QString& name);

// Whether a preview can be played: only a stem with a file of its own.
bool canPreviewAlarmSound(const std::optional<QString>& soundFile);

// The resource path of a stem's file, as the host's audio channel takes it: ":/assets/sounds/<stem>.wav".
QString alarmSoundResourcePath(const QString& fileStem);

#pragma once

#include "services/account/auth_api.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// How the account page orders and describes the account's devices.
namespace DeviceList {

enum class PlatformKind { Phone, Computer, Other };

// The current device first, then the active ones, then those logged out; each group by last-seen text,
// the later first.
void sort(std::vector<DeviceInfo>& devices);

PlatformKind platformKind(const QString& platform);

// "<n> months", n being the whole days divided by 30, rounded half away from zero.
QString approxAge(qint64 ageMs);

// The warning under a device that has not connected for 150 days or more; none for a younger device or a
// last-seen text that is no date-time. nowUtc: the current instant.
std::optional<QString> staleWarning(const DeviceInfo& device, const QDateTime& nowUtc);

// "Last seen: <as sent>", with "  •  logged out" for a revoked device.
QString lastSeenLine(const DeviceInfo& device);

} // namespace DeviceList

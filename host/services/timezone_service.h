#pragma once

#include "engine/native_service.h"

// The operating system's IANA zone name.
class TimeZoneService : public engine::NativeService {
public:
    TimeZoneService();

    // "UTC" when the system names no zone.
    static QString systemZoneName();
};

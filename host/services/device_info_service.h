#pragma once

#include "engine/native_service.h"

// Registered so the channel exists; the app asks it nothing, so every method is not implemented.
class DeviceInfoService : public engine::NativeService {};

#pragma once

#include "engine/native_service.h"

// The program's version and build number, as built.
class AppInfoService : public engine::NativeService {
public:
    AppInfoService();
};

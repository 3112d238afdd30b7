#pragma once

#include "engine/native_service.h"

// Registered so the channel exists; sharing has no desktop form here, so every method is not implemented.
class ShareService : public engine::NativeService {};

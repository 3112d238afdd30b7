#pragma once

#include "engine/native_service.h"

#include <QtGlobal>

// The one function a service module exports: a new service, owned by the caller. `option` is the
// module's single setting (the keyring's timeout in milliseconds; unused by audio).
#define BRAMBLEWORX_MAKE_SERVICE_SYMBOL "brambleworx_make_service"
extern "C" {
using BwMakeServiceFn = engine::NativeService* (*)(qint64 option);
}

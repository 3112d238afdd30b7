#pragma once

// Planted: a room of services/ that includes one above it.
#include "services/sync/sync_service.h"

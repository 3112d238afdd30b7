#pragma once

// Planted for the layers check: a lower layer that includes a higher one.
#include "services/app_state.h"

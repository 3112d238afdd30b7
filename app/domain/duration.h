#pragma once

#include <chrono>
#include <optional>

// Durations of the app (times to complete, alarm offsets) are whole seconds; a missing one is the
// choice "None".
using Duration = std::chrono::seconds;
using OptionalDuration = std::optional<Duration>;

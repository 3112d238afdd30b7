#pragma once

#include <QString>

// Reports an error that stops start-up on stderr and, where someone can see it, in a message box;
// the event loop then ends with status 1 (at once on the offscreen platform, otherwise when the box
// is closed).
void reportStartupFailure(const QString& message);

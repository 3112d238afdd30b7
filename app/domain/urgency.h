#pragma once

#include <QtGlobal>

// The urgency level (-10 to 10) of an item whose work should start in `secsToStart` seconds (negative
// once that moment has passed). The to-do cards turn it into a colour and a throb period.
int urgencyLevelForSecsToStart(qint64 secsToStart);

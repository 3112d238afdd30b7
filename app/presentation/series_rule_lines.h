#pragma once

#include "domain/rows.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <vector>

// The rule line a card shows under a member of each of the series ids: its series' rule in brief ("Every
// Tue at 18:30", with "(with exceptions)" when it has some); "" when the series is not among `series` or
// its rule cannot be read.
QHash<QString, QString> seriesRuleLines(const std::vector<RepeatSeries>& series, const QSet<QString>& seriesIds);

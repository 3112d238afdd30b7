#pragma once

#include "database/rows.h"

#include <QStringList>

#include <vector>

// The lists named in `ids` first, in the order of their (last) position there, then every other list in
// the order given. Ids that name no list are ignored.
std::vector<TaskList> inListOrder(const std::vector<TaskList>& lists, const QStringList& ids);

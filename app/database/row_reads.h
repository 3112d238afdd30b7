#pragma once

#include "domain/rows.h"

class Statement;

// Maps a result row whose columns start at `first`, in the table's column order, to a row.
template <class Row>
Row readRow(const Statement& statement, int first = 0);

template <>
TaskList readRow<TaskList>(const Statement& statement, int first);
template <>
Task readRow<Task>(const Statement& statement, int first);
template <>
RepeatSeries readRow<RepeatSeries>(const Statement& statement, int first);

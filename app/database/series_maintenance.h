#pragma once

#include "domain/recurrence_rule.h"
#include "domain/rows.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

class AppDatabase;
class StoreCore;

// Keeping repeat series consistent: exception days, finding a series and its members, culling finished
// series, tombstoning and purging, and the rule texts the cards show.
//
// Every operation is written on the synchronous core, so a caller can run it inside its own
// transaction; the AppDatabase overloads are the asynchronous operations for everyone else. Writes
// stamp the row (modifiedAtUtc = now, dirty) unless said otherwise. A series whose rule, template or
// exception days cannot be read is skipped by the bulk operations, never failing them.

// The series with that id, live or tombstoned. Throws StoreError when there is none.
RepeatSeries getSeriesById(StoreCore& core, const QString& id);
// The live members of the series, in no particular order.
std::vector<Task> getAllTasksInSeries(StoreCore& core, const RepeatSeries& series);

// Adds the local day of the instant to the series' exception days; writes nothing when it is there
// already. Throws StoreError for an unknown series, ExceptionDaysError for exception days that cannot
// be read.
void addDayToSeriesExceptions(StoreCore& core, const QString& seriesId, const QDateTime& instant);
// For a task with a series and a deadline: addDayToSeriesExceptions of that deadline.
void addToTaskExceptions(StoreCore& core, const Task& task);

// cullSeriesById for every live series; the number ended.
int cullSeriess(StoreCore& core);
// Ends a finite series none of whose occurrences is left (its rows removed, the series tombstoned),
// or turns it into a plain task when exactly one is left. True when the series was ended. A tombstone,
// an open-ended series and a series that cannot be read give false.
bool cullSeriesById(StoreCore& core, const QString& id);
// Tombstones the series row; its members are not touched.
void deleteSeriesById(StoreCore& core, const QString& id);
// Hard-deletes the series' task rows (live or tombstoned) at exactly that deadline; how many.
int purgeSeriesMemberForDay(StoreCore& core, const QString& seriesId, const QDateTime& deadlineUtc);
// Tombstones the live series whose template names a deleted list; how many.
int tombstoneOrphanedSeries(StoreCore& core);
// Turns stored series members into the current model after an import: open members are removed (the
// series generates them), completed ones leave their series and their day becomes an exception day;
// an empty template is filled from the earliest member. Opens no transaction of its own beyond one
// savepoint per series, so that a series that cannot be converted is left as it was.
void normaliseMaterialisedSeries(StoreCore& core);

// The series' rule. Throws RecurrenceRuleError when it cannot be read.
RecurrenceRule getSeriesRecurrenceRule(const RepeatSeries& series);
// The full rule text of the task's series; "" when the rule cannot be read. Throws StoreError when the
// task has no series or the series does not exist.
QString getTaskRecurrenceRuleHR(StoreCore& core, const Task& task);
// " (except today, Fri March 14)": every exception day of the task's series; "" for none; "Bad Json"
// when they cannot be read. Throws StoreError when the task has no series or the series does not exist.
QString getTaskRecurrenceRuleExceptionsHR(StoreCore& core, const Task& task);
QString getTaskRecurrenceRuleWithExclusionsHR(StoreCore& core, const Task& task);
// The same for screens, which read through the database object.
QString getTaskRecurrenceRuleWithExclusionsHR(AppDatabase& database, const Task& task);
// The brief rule text of a series; "" when there is no such series or anything cannot be read.
QString getSeriesRecurrenceRuleHRById(StoreCore& core, const QString& seriesId);

// Asynchronous forms over the one database object.
QCoro::Task<RepeatSeries> getSeriesById(AppDatabase& database, QString id);
QCoro::Task<std::vector<Task>> getAllTasksInSeries(AppDatabase& database, RepeatSeries series);
QCoro::Task<void> addDayToSeriesExceptions(AppDatabase& database, QString seriesId, QDateTime instant);
QCoro::Task<void> addToTaskExceptions(AppDatabase& database, Task task);
QCoro::Task<int> cullSeriess(AppDatabase& database);
QCoro::Task<bool> cullSeriesById(AppDatabase& database, QString id);
QCoro::Task<void> deleteSeriesById(AppDatabase& database, QString id);
QCoro::Task<int> purgeSeriesMemberForDay(AppDatabase& database, QString seriesId, QDateTime deadlineUtc);
QCoro::Task<int> tombstoneOrphanedSeries(AppDatabase& database);
QCoro::Task<void> normaliseMaterialisedSeries(AppDatabase& database);
QCoro::Task<QString> getTaskRecurrenceRuleHR(AppDatabase& database, Task task);
QCoro::Task<QString> getTaskRecurrenceRuleExceptionsHR(AppDatabase& database, Task task);
QCoro::Task<QString> getSeriesRecurrenceRuleHRById(AppDatabase& database, QString seriesId);

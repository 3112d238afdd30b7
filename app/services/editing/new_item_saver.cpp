/*
 * Saves the editor's new item. It settles the target list, then writes either a repeat series or a
 * single row. Each write is taken through `passInto`, which refuses the write when a restore since
 * the save began left the list not live. `save` owns the busy flag through `setSaving` and a scope
 * guard. `storeSeries` and `storeItem` run only after the list is settled. For a single row,
 * alarms are scheduled after the write by reading the row back under its new id.
 */
#include "services/editing/new_item_saver.h"

#include "database/app_database.h"
#include "database/store_queries.h"
#include "domain/alert_offsets.h"
#include "domain/item_fields.h"
#include "domain/local_time.h"
#include "domain/recurrence_rule.h"
#include "domain/series_template.h"
#include "domain/timezone_utils.h"
#include "operations/series_edits.h"
#include "services/desktop/notification_manager.h"
#include "services/editing/list_to_save_into.h"
#include "services/settings/settings_manager.h"
#include "services/work/store_write_gate.h"

#include <algorithm>

namespace {

// The rule of a new series: anchored at the deadline's local time when it has no anchor of its own.
// Without a deadline the text stays as it is.
QString seriesRuleText(const TaskEditorData& working)
{
    // Precondition: `recurrenceJson` holds a value; `save` calls this only when it is non-empty.
    const QString& text = *working.recurrenceJson;
    if (!working.deadlineUtc)
        return text;
    RecurrenceRule rule = RecurrenceRule::fromJson(text);
    // A rule that already has an anchor keeps it; only a missing anchor is filled from the
    // deadline in local time.
    if (!rule.anchorLocal) {
        RecurrenceRuleChanges changes;
        changes.anchorLocal = toLocal(*working.deadlineUtc);
        rule = rule.copyWith(changes);
    }
    return rule.toJson();
}

// A pass for the new item's write. After a restore since the list was chosen (restoresNoted) the item
// still goes into its list when the restored store has it live; otherwise nothing is written.
QCoro::Task<StoreWriteGate::WritePass> passInto(AppDatabase& database, QString listId, int restoresNoted)
{
    StoreWriteGate::WritePass pass = co_await StoreWriteGate::write();
    // The restore count is compared only after the pass is held, against the count taken in `save`
    // before the list was chosen.
    if (StoreWriteGate::restoresDone() != restoresNoted && !getTaskListById(database.core(), listId))
        throw RestoredMeanwhile();
    co_return pass;
}

} // namespace

NewItemSaver::NewItemSaver(AppDatabase& database, QObject* parent)
    : QObject(parent)
    , m_database(database)
{
}

void NewItemSaver::setSaving(bool saving)
{
    if (m_saving == saving)
        return;
    m_saving = saving;
    emit savingChanged(saving);
}

QCoro::Task<NewItemSaveOutcome> NewItemSaver::save(TaskEditorData working)
{
    NewItemSaveOutcome outcome;
    if (m_saving) {
        outcome.kind = NewItemSaveOutcome::Kind::busy;
        co_return outcome;
    }
    setSaving(true);
    struct Done {
        NewItemSaver* saver;
        ~Done() { saver->setSaving(false); }
    } done{this};

    // Noted before `listToSaveInto` awaits, so a restore finishing during the list question also
    // counts.
    const int restoresNoted = StoreWriteGate::restoresDone();
    const std::optional<QString> target = co_await listToSaveInto(m_database, working.listId, working.type);
    // No target means the user discarded the item: nothing is written and the flag is cleared by
    // the guard.
    if (!target) {
        outcome.kind = NewItemSaveOutcome::Kind::discarded;
        co_return outcome;
    }
    working.listId = *target;
    // `result` is made after `listId` is replaced, so both the series and the row carry the
    // settled list.
    TaskEditorData result = working.copy();

    // Only a timed type with a non-empty rule becomes a series. An empty rule string or an untimed
    // type is stored as one row.
    if (result.type.isTimed() && result.recurrenceJson && !result.recurrenceJson->isEmpty()) {
        result.recurrenceJson = seriesRuleText(result);
        co_await storeSeries(result, restoresNoted);
    } else {
        co_await storeItem(result, restoresNoted);
    }
    outcome.result = std::move(result);
    co_return outcome;
}

QCoro::Task<void> NewItemSaver::storeSeries(const TaskEditorData& result, int restoresNoted)
{
    // The zone is read before the pass is awaited, so that await does not happen while the pass is
    // held.
    const QString zone = co_await TimeZoneUtils::getLocalTimezone();
    const StoreWriteGate::WritePass pass = co_await passInto(m_database, result.listId, restoresNoted);
    // Not awaited: the series is inserted while the pass from the line above is held.
    insertNewItemSeries(m_database.core(), *result.recurrenceJson, zone, seriesTemplateFromEditorData(result));
}

QCoro::Task<void> NewItemSaver::storeItem(const TaskEditorData& result, int restoresNoted)
{
    TasksCompanion changes;
    copyItemFields(changes, result);
    changes.deadlineUtc = result.deadlineUtc;
    QString id;
    {
        const StoreWriteGate::WritePass pass = co_await passInto(m_database, result.listId, restoresNoted);
        id = co_await m_database.insertTask(std::move(changes));
    }

    // An alarm exists when any offset holds a value; an empty list or all-empty offsets mean none.
    const bool hasAlarm = std::any_of(result.alertOffsets.cbegin(), result.alertOffsets.cend(),
                                      [](const OptionalDuration& offset) { return offset.has_value(); });
    if (!SettingsManager::hasPermissions() || !result.deadlineUtc || !hasAlarm)
        co_return;
    // The row is read back so the alarms use the columns as stored, including the defaults the
    // insert filled in. A missing row schedules nothing.
    const std::optional<Task> row = co_await m_database.getTaskById(id);
    if (row)
        co_await scheduleAlarmsForTask(*row);
}

#pragma once

#include "presentation/task_editor_data.h"

#include <QObject>

#include <optional>

#include <qcoro/qcorotask.h>

class AppDatabase;

// How a save of a new item ended.
struct NewItemSaveOutcome {
    enum class Kind {
        saved, // stored; the sheet closes with `result`
        discarded, // the user chose "Discard changes": nothing stored; the sheet closes without a result
        busy, // a save was still running: this one did nothing
    };
    Kind kind = Kind::saved;
    std::optional<TaskEditorData> result;
};

// The save rule of the editor for a new item. Owned by the application state, so a save runs to its end
// whatever happens to the sheet. While a save runs, isSaving() holds and a second save does nothing:
// the editor disables its save actions on savingChanged, so a second Enter or click never stores the
// item twice.
//
// The item goes into its list, or the list listToSaveInto settles on when that list was deleted
// meanwhile. A task or appointment with a repeat rule becomes a new repeat series (the rule anchored at
// the deadline when it has no anchor, the local time zone, and a template of the item's fields),
// written in one transaction; no task row is written, the series' occurrences stand for the item.
// Anything else becomes one new row with the column defaults for the rest (sort order 1000000000); its
// alarms are scheduled when notifications are permitted and it has a deadline and an alarm offset.
// The write waits for a restore under way and lands after it, unless the restored store no longer has
// the item's list live (RestoredMeanwhile). Store errors propagate: the editor stays open.
class NewItemSaver : public QObject {
    Q_OBJECT
public:
    explicit NewItemSaver(AppDatabase& database, QObject* parent = nullptr);

    bool isSaving() const { return m_saving; }
    // `working`: the form's working copy with the title and note in it.
    QCoro::Task<NewItemSaveOutcome> save(TaskEditorData working);

signals:
    void savingChanged(bool saving);

private:
    void setSaving(bool saving);
    QCoro::Task<void> storeSeries(const TaskEditorData& result, int restoresNoted);
    QCoro::Task<void> storeItem(const TaskEditorData& result, int restoresNoted);

    AppDatabase& m_database;
    bool m_saving = false;
};

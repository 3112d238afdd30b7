#pragma once

#include "presentation/multi_add.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class AppDatabase;

// How adding many items ended.
struct MultiAddOutcome {
    enum class Kind {
        saved, // every title stored
        failed, // an insert failed: the titles before it are stored, that one and the rest are not
        busy, // a save was still running: this one did nothing
    };
    Kind kind = Kind::saved;
    // How many titles were stored, from the first on.
    int stored = 0;
    // failed: the cause.
    QString error;
};

// Stores the titles of the multi-add sheet, one new item each, in their order. Owned by the application
// state, so a save runs to its end whatever happens to the sheet; while one runs, isSaving() holds and a
// second save does nothing, so one Enter or click never stores a title twice.
//
// Each insert is its own write and is finished before the next starts; a memo reads the list's highest
// sort order afresh, so the new memos follow each other at the end of the list. A failing insert stops
// at its title and says "Adding items failed: " and the cause in an error snack bar; the titles stored
// before it stay. The inserts wait for a restore under way and land after it, unless the restored store
// no longer has the list live.
class MultiTaskAddSaver : public QObject {
    Q_OBJECT
public:
    explicit MultiTaskAddSaver(AppDatabase& database, QObject* parent = nullptr);

    bool isSaving() const { return m_saving; }
    QCoro::Task<MultiAddOutcome> save(QString listId, MultiAddChoices choices, QStringList titles);

signals:
    void savingChanged(bool saving);

private:
    void setSaving(bool saving);

    AppDatabase& m_database;
    bool m_saving = false;
};

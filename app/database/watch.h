#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class AppDatabase;
class StoreCore;

// A watched query: a subscription that runs its query and delivers the result, then runs it again and
// delivers again after every change to a table it reads (also when the rows come out the same).
//
// - The first result is delivered queued: never inside the call that made the watch, so connect first.
// - Later results come queued on the GUI thread after the change was reported (a transaction reports at
//   its commit; raw statements never); several changes in one event-loop turn give one delivery.
// - A run that failed is run again at the next change of a table it reads, and by itself every
//   AppDatabase::watchRetryInterval() until one succeeds: a list that showed "database is locked"
//   comes back once the other process lets go. Those timed retries do not wait for a lock.
// - Destroying the watch cancels it; nothing is delivered after that.
//
// Use:
//   auto watch = database.watchTasksForList(listId);          // std::unique_ptr<Watch<std::vector<Task>>>
//   connect(watch.get(), &WatchBase::changed, this, [w = watch.get()] { show(w->rows()); });
//   connect(watch.get(), &WatchBase::failed, this, [](const QString& message) { report(message); });
// or watch->subscribe(this, [](const std::vector<Task>& rows) { ... });
class WatchBase : public QObject {
    Q_OBJECT

public:
    ~WatchBase() override;

    // True once a result has been delivered (and not while one is being read elsewhere, see Watch).
    bool hasRows() const { return m_hasRows; }
    // The message of the last failed run, empty after a successful one.
    const QString& errorMessage() const { return m_errorMessage; }
    // Runs the query again soon (queued), as after a change of a table it reads.
    void runAgain() { schedule(); }

signals:
    // A new result is ready (Watch::rows()), or none is while it is read elsewhere (hasRows() false).
    void changed();
    // The query failed (for example the database could not be opened); the previous result stays.
    void failed(const QString& message);

protected:
    WatchBase(AppDatabase& database, QStringList tables);
    // False while the result is being read elsewhere.
    virtual bool run(StoreCore& core) = 0;

private:
    void onTablesChanged(const QStringList& tables);
    void schedule();
    void refresh();
    void retryAfterFailure();
    void runQuery(bool waitForLocks);

    QPointer<AppDatabase> m_database;
    QStringList m_tables;
    bool m_scheduled = false;
    bool m_retryArmed = false;
    bool m_hasRows = false;
    QString m_errorMessage;
};

template <class T>
class Watch final : public WatchBase {
public:
    using Query = std::function<T(StoreCore&)>;

    // `tables`: the names of the tables the query reads.
    Watch(AppDatabase& database, QStringList tables, Query query)
        : WatchBase(database, std::move(tables))
        , m_query(std::move(query))
    {
    }
    // A query that hands over its result already held, such as one that keeps it to make the next; or
    // nullptr while its result is being read elsewhere (on another thread): the watch then holds no rows
    // (hasRows() false, rows() the last result, changed() emitted) until it is run again (runAgain()) and
    // has them.
    using SharedQuery = std::function<std::shared_ptr<const T>(StoreCore&)>;
    Watch(AppDatabase& database, QStringList tables, SharedQuery query)
        : WatchBase(database, std::move(tables))
        , m_sharedQuery(std::move(query))
    {
    }

    // The latest result; a default value before the first delivery.
    const T& rows() const { return *m_rows; }
    // The same, held for as long as the caller keeps it: a later run makes a new result instead of
    // changing this one.
    std::shared_ptr<const T> sharedRows() const { return m_rows; }

    // Calls onRows(rows()) on every delivery while `context` lives.
    template <class F>
    QMetaObject::Connection subscribe(QObject* context, F onRows)
    {
        return QObject::connect(this, &WatchBase::changed, context,
                                [this, onRows = std::move(onRows)] { onRows(*m_rows); });
    }

private:
    bool run(StoreCore& core) override
    {
        std::shared_ptr<const T> rows = m_sharedQuery ? m_sharedQuery(core) : std::make_shared<const T>(m_query(core));
        if (!rows)
            return false;
        m_rows = std::move(rows);
        return true;
    }

    Query m_query;
    SharedQuery m_sharedQuery;
    std::shared_ptr<const T> m_rows = std::make_shared<const T>();
};

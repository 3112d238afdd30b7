#pragma once

#include "database/row_reads.h"
#include "database/sql_statement.h"
#include "database/sql_value.h"
#include "domain/clock.h"
#include "domain/field.h"
#include "domain/ids.h"
#include "domain/store_error.h"
#include "domain/table_info.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

class LogCopier;
struct sqlite3;
struct sqlite3_stmt;

// The synchronous store: one SQLite connection, prepared statements cached by their SQL text, typed
// reads and writes of the row types, raw statements and nesting transactions. Values always travel as
// bound parameters; the SQL text of a statement only ever comes from code.
//
// Change reports: an insert, or a typed update or delete that changed at least one row, reports its
// table through tablesChanged(). Inside a transaction the reports are held and given once, when the
// outermost transaction commits; a rollback drops them. Raw statements (execute, query) report nothing.
//
// One thread uses a store: the app's runs on the GUI thread, and work that would hold that thread too
// long (a backup, a restore, an export) opens a store of its own on its own thread. No method suspends,
// so a transaction body never interleaves with anything else.
class StoreCore : public QObject {
    Q_OBJECT

public:
    class Lease;

    enum class InsertMode {
        Insert, // fails when the id exists
        InsertOrUpdate, // on an existing id, updates the row with the change set's present columns
    };

    explicit StoreCore(QObject* parent = nullptr);
    ~StoreCore() override;

    // Opens the file for reading and writing, creating it when missing. Throws StoreError. Every
    // connection keeps the file whole for a copy of it alone: in the write-ahead log's journal mode each
    // of its commits is copied into the file at once (or moments later: copyCommitsLater), and a log that
    // has grown past its limit is emptied again as soon as nobody reads from it.
    void open(const QString& path);
    // Closes the file, after the commits still to copy are in it; open() may be called again.
    void close();
    // Until close(), this connection's commits are copied into the file `delay` after them by a thread and
    // a connection of their own (LogCopier), those of a burst together: a commit waits for the log's sync
    // only, not for the file's two syncs of the copy.
    void copyCommitsLater(std::chrono::milliseconds delay);
    bool isOpen() const { return m_db != nullptr; }
    // How long a statement waits while another connection holds a lock it needs (0: it fails at once).
    // Applies from the next statement; kept across open().
    void setBusyTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds busyTimeout() const { return m_busyTimeout; }
    const QString& path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    // Typed reads: every column of Row's table, in column order. `condition` is the SQL after WHERE
    // (it may end in ORDER BY / LIMIT); empty for every row.
    template <class Row>
    std::vector<Row> select(std::string_view condition = {}, const SqlParams& params = {});
    // The same with each row's rowid appended to `rowids`.
    template <class Row>
    std::vector<Row> select(std::string_view condition, const SqlParams& params, std::vector<qint64>& rowids);
    template <class Row>
    std::optional<Row> selectFirst(std::string_view condition, const SqlParams& params = {});

    // Typed writes. Each validates its change set (InvalidDataError), then writes and reports.
    // An insert gives an absent id a new random id and an absent modifiedAtUtc the current time; other
    // absent columns take their SQL defaults. Returns the id of the row. A write never moves a row's
    // modifiedAtUtc back: an existing row keeps the later of its own and the one written, so that an edit
    // stamped with the clock never loses to an earlier version that a sync moved ahead of it.
    template <class Changes>
    QString insert(const Changes& changes, InsertMode mode = InsertMode::Insert);
    // Writes the present columns to every row matching `condition`; the number of rows changed.
    template <class Changes>
    int update(const Changes& changes, std::string_view condition, const SqlParams& params = {});
    // Removes the rows matching `condition`; the number of rows removed.
    template <class Row>
    int deleteWhere(std::string_view condition, const SqlParams& params = {});

    // Raw statements: no validation, no change report. execute() returns the rows changed.
    int execute(std::string_view sql, const SqlParams& params = {});
    template <class EachRow>
    void query(std::string_view sql, const SqlParams& params, EachRow&& eachRow);
    // The first column of the first row; nullopt for no row or NULL.
    std::optional<qint64> queryInt(std::string_view sql, const SqlParams& params = {});

    // Runs `body` in a transaction (a savepoint when nested) and returns its result. An exception from
    // `body` rolls back everything it wrote, drops its change reports and propagates. The outermost one
    // takes the write lock at its start, so that it waits for another process's lock there instead of
    // failing at its first write after a read.
    template <class Body>
    decltype(auto) transaction(Body&& body);
    bool inTransaction() const { return !m_pending.empty(); }

    // The names of the tables in a change mask (bit = TableInfo::index()).
    static QStringList tableNames(std::uint8_t mask);
    // Reports every table as changed (tablesChanged), after another connection (a restore on its own
    // thread) has committed to the file: readers read it again.
    void reportWrittenElsewhere();
    // Copies what the write-ahead log holds into the file, as far as no reader still needs it, and
    // empties a log larger than kLogSizeLimit once all of it is in the file. Never waits for anybody.
    // Runs after every commit of this connection (see copyCommitsLater); a reader runs it when it lets go
    // of its snapshot. False when a part of the log could not be copied yet.
    bool copyLogIntoFile();
    static constexpr qint64 kLogSizeLimit = 4 * 1024 * 1024;

    // The rows of a table written since the last look, for a reader that keeps something derived from
    // them current without reading the whole table again. Every statement that inserts, updates or
    // deletes rows of the table adds their rowids, typed or raw, committed or rolled back (reading a
    // logged row again always gives its present state). Logs from the moment it is made.
    struct RowChanges {
        bool all = false; // the rows cannot be named (every row deleted, more rows than the log keeps)
        std::vector<qint64> rowids;
    };
    class RowLog {
    public:
        RowLog(StoreCore& core, const TableInfo& table);
        ~RowLog();
        RowLog(const RowLog&) = delete;
        RowLog& operator=(const RowLog&) = delete;

        // The rows to read again since the last call, ascending and once each; none when the whole table
        // is to be read again instead: the log cannot name the rows, another connection has committed
        // (which the log does not see), or more than about a quarter of the `held` rows were written.
        std::optional<std::vector<qint64>> rowsToRead(std::size_t held);

    private:
        friend class StoreCore;
        QPointer<StoreCore> m_core;
        const TableInfo& m_table;
        RowChanges m_changes;
        qint64 m_dataVersion = 0;
    };

signals:
    // Names of the tables a typed write changed (see the class comment), in creation order.
    void tablesChanged(const QStringList& tables);

public:
    // A cached statement checked out for one use: reset and cleared when it goes out of scope.
    class Lease {
    public:
        Lease(StoreCore& core, sqlite3_stmt* statement, bool* inUse, std::string_view sql);
        Lease(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();

        sqlite3_stmt* handle() const { return m_statement; }
        Statement row() const { return Statement(m_statement); }
        void bindAll(const SqlParams& params, int first = 1);
        void bind(int index, const SqlParam& param);
        void bindNull(int index);
        void bindValue(int index, qint64 value);
        void bindValue(int index, bool value) { bindValue(index, qint64(value ? 1 : 0)); }
        void bindValue(int index, const QString& value);
        void bindValue(int index, const QDateTime& value);
        void bindValue(int index, const ItemKind& value) { bindValue(index, value.text()); }
        void bindValue(int index, const ListKind& value) { bindValue(index, value.text()); }
        template <class T>
        void bindField(int index, const Field<T>& field)
        {
            if (field.hasValue())
                bindValue(index, field.value());
            else
                bindNull(index);
        }
        // True while a row is available; throws on an error.
        bool step();
        // Runs to the end; the number of rows changed.
        int run();

    private:
        void check(int rc);

        StoreCore* m_core;
        sqlite3_stmt* m_statement;
        bool* m_inUse; // nullptr for a one-off statement that is finalised after use
        std::string_view m_sql;
        std::vector<QByteArray> m_texts; // bound text, kept until the statement is reset
    };

    Lease prepare(std::string_view sql);

private:
    struct CachedStatement {
        std::string sql;
        sqlite3_stmt* statement = nullptr;
        bool inUse = false;
    };

    [[noreturn]] void fail(const QString& doing, std::string_view sql) const;
    void requireOpen() const;
    Lease leaseCached(CachedStatement& cached);
    CachedStatement& cachedFor(std::string_view sql);

    void reportChanged(const TableInfo& table);
    static void onRowWritten(void* self, int operation, const char* database, const char* table, qint64 rowid);
    static int onLogCommitted(void* self, sqlite3* db, const char* database, int frames);
    void markAllRowsChanged(const TableInfo& table);
    template <class Row>
    std::vector<Row> selectRows(std::string_view condition, const SqlParams& params, std::vector<qint64>* rowids);
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();

    static std::string insertSql(const TableInfo& table, InsertMode mode, std::uint32_t mask);
    static std::string updateSql(const TableInfo& table, std::uint32_t mask, std::string_view condition);

    sqlite3* m_db = nullptr;
    QString m_path;
    std::chrono::milliseconds m_busyTimeout{0};
    std::unordered_map<std::string, std::unique_ptr<CachedStatement>> m_cache;
    // Insert statements by (table, mode, present columns): no SQL text is built on the hot path.
    std::unordered_map<std::uint64_t, CachedStatement*> m_insertCache;
    // One change mask per open transaction level.
    std::vector<std::uint8_t> m_pending;
    std::vector<RowLog*> m_rowLogs;
    std::unique_ptr<LogCopier> m_logCopier;
};

// ---- template members

template <class Row>
std::vector<Row> StoreCore::select(std::string_view condition, const SqlParams& params)
{
    return selectRows<Row>(condition, params, nullptr);
}

template <class Row>
std::vector<Row> StoreCore::select(std::string_view condition, const SqlParams& params, std::vector<qint64>& rowids)
{
    return selectRows<Row>(condition, params, &rowids);
}

template <class Row>
std::vector<Row> StoreCore::selectRows(std::string_view condition, const SqlParams& params, std::vector<qint64>* rowids)
{
    const TableInfo& table = Row::table();
    std::string sql;
    sql.reserve(40 + table.columnList().size() + condition.size());
    sql.append(rowids ? "SELECT rowid, " : "SELECT ")
        .append(table.columnList())
        .append(" FROM ")
        .append(table.sqlName());
    if (!condition.empty())
        sql.append(" WHERE ").append(condition);
    Lease lease = prepare(sql);
    lease.bindAll(params);
    const ColumnPositions positions(lease.row(), table);
    RepeatedTexts texts(table.columns().size());
    // Read in pieces that grow as the rows come and moved once into a vector of the exact size: a vector
    // grown row by row copies its rows at every growth and ends up to half empty.
    std::vector<std::vector<Row>> pieces(1);
    std::size_t capacity = 16;
    pieces.back().reserve(capacity);
    std::size_t count = 0;
    while (lease.step()) {
        if (pieces.back().size() == capacity) {
            capacity = std::min<std::size_t>(capacity * 2, 4096);
            pieces.emplace_back().reserve(capacity);
        }
        pieces.back().push_back(readRow<Row>(lease.row(), positions, texts));
        ++count;
        if (rowids)
            rowids->push_back(lease.row().int64(0));
    }
    if (pieces.size() == 1)
        return std::move(pieces.front());
    std::vector<Row> rows;
    rows.reserve(count);
    for (std::vector<Row>& piece : pieces) {
        std::move(piece.begin(), piece.end(), std::back_inserter(rows));
        piece = {};
    }
    return rows;
}

template <class Row>
std::optional<Row> StoreCore::selectFirst(std::string_view condition, const SqlParams& params)
{
    std::vector<Row> rows = select<Row>(condition, params);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

template <class Changes>
QString StoreCore::insert(const Changes& changes, InsertMode mode)
{
    const TableInfo& table = Changes::table();
    validateIntegrity(changes, true).throwIfInvalid(table);
    // modified_at_utc (0) and id (3) always take part: absent ones get their client defaults.
    std::uint32_t mask = 0b1001;
    changes.forEach([&](int index, const auto& field) {
        if (field.isPresent())
            mask |= 1u << index;
    });
    const std::uint64_t key = (std::uint64_t(mask) << 8) | (std::uint64_t(mode) << 4) | std::uint64_t(table.index());
    auto found = m_insertCache.find(key);
    CachedStatement* cached;
    if (found != m_insertCache.end()) {
        cached = found->second;
    } else {
        cached = &cachedFor(insertSql(table, mode, mask));
        m_insertCache.emplace(key, cached);
    }
    Lease lease = leaseCached(*cached);
    QString id;
    int parameter = 1;
    changes.forEach([&](int index, const auto& field) {
        if (index == 3) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, Field<QString>>)
                id = field.hasValue() ? field.value() : newUuid();
            lease.bindValue(parameter++, id);
        } else if (index == 0 && field.isAbsent()) {
            lease.bindValue(parameter++, Clock::nowSecs());
        } else if (field.isPresent()) {
            lease.bindField(parameter++, field);
        }
    });
    lease.run();
    reportChanged(table);
    return id;
}

template <class Changes>
int StoreCore::update(const Changes& changes, std::string_view condition, const SqlParams& params)
{
    const TableInfo& table = Changes::table();
    validateIntegrity(changes, false).throwIfInvalid(table);
    std::uint32_t mask = 0;
    changes.forEach([&](int index, const auto& field) {
        if (field.isPresent())
            mask |= 1u << index;
    });
    if (mask == 0)
        return 0;
    Lease lease = prepare(updateSql(table, mask, condition));
    int parameter = 1;
    changes.forEach([&](int, const auto& field) {
        if (field.isPresent())
            lease.bindField(parameter++, field);
    });
    lease.bindAll(params, parameter);
    const int changed = lease.run();
    if (changed > 0)
        reportChanged(table);
    return changed;
}

template <class Row>
int StoreCore::deleteWhere(std::string_view condition, const SqlParams& params)
{
    const TableInfo& table = Row::table();
    std::string sql = std::string("DELETE FROM ") + table.sqlName();
    if (!condition.empty())
        sql.append(" WHERE ").append(condition);
    Lease lease = prepare(sql);
    lease.bindAll(params);
    const int changed = lease.run();
    if (condition.empty())
        markAllRowsChanged(table); // SQLite empties the table without naming its rows
    if (changed > 0)
        reportChanged(table);
    return changed;
}

template <class EachRow>
void StoreCore::query(std::string_view sql, const SqlParams& params, EachRow&& eachRow)
{
    Lease lease = prepare(sql);
    lease.bindAll(params);
    while (lease.step())
        eachRow(lease.row());
}

template <class Body>
decltype(auto) StoreCore::transaction(Body&& body)
{
    beginTransaction();
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
            body();
            commitTransaction();
        } else {
            auto result = body();
            commitTransaction();
            return result;
        }
    } catch (...) {
        rollbackTransaction();
        throw;
    }
}

/*
 * Owns one SQLite connection and what is layered on it: a cache of prepared statements handed out
 * as Leases, nested transactions built from BEGIN IMMEDIATE and numbered savepoints, per-table
 * change signals, and row logs that let readers reload only the rows written since they last
 * looked. Hooks registered in open() send each row write to the RowLogs and each log commit to the
 * copier or to an immediate checkpoint. m_pending is a stack of table bitmasks, one per
 * transaction level, and tablesChanged fires when the outermost level commits. insertSql and
 * updateSql build statement texts from a column mask.
 */
#include "database/store_core.h"

#include "database/log_copier.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Past this many logged rows a reader does better to read the table again than row by row.
constexpr std::size_t kMaxLoggedRows = 50000;

// A typed write keeps the later of a row's own modification time and the one it writes.
constexpr std::string_view kModifiedColumn = "modified_at_utc";

// Shortens a statement for error messages: a 400-byte statement keeps its first 160 bytes and
// gains an ellipsis.
QString shortSql(std::string_view sql)
{
    constexpr std::size_t limit = 160;
    QString text = QString::fromUtf8(sql.data(), qsizetype(std::min(sql.size(), limit)));
    if (sql.size() > limit)
        text += QStringLiteral("…");
    return text;
}

} // namespace

StoreCore::StoreCore(QObject* parent)
    : QObject(parent)
{
}

StoreCore::~StoreCore()
{
    close();
}

// Each cached statement is finalized before the connection closes. Open transaction levels are
// discarded without emitting tablesChanged.
void StoreCore::close()
{
    m_logCopier.reset();
    for (auto& [sql, cached] : m_cache)
        sqlite3_finalize(cached->statement);
    m_cache.clear();
    m_insertCache.clear();
    m_pending.clear();
    if (m_db)
        sqlite3_close_v2(std::exchange(m_db, nullptr));
}

void StoreCore::open(const QString& path)
{
    if (m_db)
        throw StoreError(QStringLiteral("The database %1 is already open").arg(m_path));
    sqlite3* db = nullptr;
    // One thread uses the connection: SQLite's per-call locking would only cost time.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even on failure, and that handle holds the more
        // specific message. Without one, only the result code's generic text is available.
        const QString cause = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw StoreError(QStringLiteral("Could not open the database file %1: %2").arg(path, cause));
    }
    // Extended codes let fail() see the detailed error; it masks them back to the primary code.
    sqlite3_extended_result_codes(db, 1);
    m_db = db;
    m_path = path;
    // A timeout set before open() was only stored, so it is applied to the connection now.
    setBusyTimeout(m_busyTimeout);
    sqlite3_update_hook(db, &StoreCore::onRowWritten, this);
    // Settings of this connection, not of the file: every connection that writes needs them (a restore
    // on its own connection left its rows in the log, and the file alone held the store from before).
    // The limit applies where the log cannot be emptied at once (a reader in it): the next commit that
    // starts the log afresh cuts it back.
    sqlite3_wal_hook(db, &StoreCore::onLogCommitted, this);
    sqlite3_exec(db, ("PRAGMA journal_size_limit = " + std::to_string(kLogSizeLimit)).c_str(), nullptr, nullptr,
                 nullptr);
}

void StoreCore::copyCommitsLater(std::chrono::milliseconds delay)
{
    requireOpen();
    m_logCopier = std::make_unique<LogCopier>(m_path, delay);
}

// SQLite calls this after every commit to the write-ahead log. With a copier set by
// copyCommitsLater the copy is deferred; otherwise the log is checkpointed at once.
int StoreCore::onLogCommitted(void* self, sqlite3*, const char*, int)
{
    auto* core = static_cast<StoreCore*>(self);
    if (core->m_logCopier)
        core->m_logCopier->committed();
    else
        core->copyLogIntoFile();
    return SQLITE_OK; // the commit stands whatever the copy did
}

// Gives false when the connection is closed, when the passive checkpoint fails, or when frames
// remain uncopied because a reader still needs them. It gives true when the log held nothing to
// copy.
bool StoreCore::copyLogIntoFile()
{
    if (!m_db)
        return false;
    int logFrames = 0;
    int copied = 0;
    if (sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied) != SQLITE_OK)
        return false;
    if (logFrames <= 0)
        return true;
    if (copied < logFrames)
        return false;
    // Only a fully copied log larger than kLogSizeLimit is truncated. Its size is asked of the log
    // file's own methods, and any failure there counts as nothing to do.
    sqlite3_file* log = nullptr;
    sqlite3_int64 logBytes = 0;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log || !log->pMethods
        || log->pMethods->xFileSize(log, &logBytes) != SQLITE_OK || logBytes <= kLogSizeLimit)
        return true;
    // Emptying it waits for every reader to leave the log: here nobody is waited for, and a reader still
    // in it keeps it until a later commit.
    sqlite3_busy_handler(m_db, nullptr, nullptr);
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    // Clearing the busy handler also removed the timeout, so the timeout is set again.
    setBusyTimeout(m_busyTimeout);
    return true;
}

StoreCore::RowLog::RowLog(StoreCore& core, const TableInfo& table)
    : m_core(&core)
    , m_table(table)
    , m_dataVersion(core.queryInt("PRAGMA data_version").value_or(0))
{
    core.m_rowLogs.push_back(this);
}

// Hands back the sorted, de-duplicated rowids written since the last call. It gives nullopt,
// meaning reload the table, when the core is gone, everything was marked changed, another
// connection wrote, or the rowids exceed a quarter of the held rows plus 64: with 1000 held rows,
// more than 314 rowids. Each call empties the log either way.
std::optional<std::vector<qint64>> StoreCore::RowLog::rowsToRead(std::size_t held)
{
    if (!m_core)
        return std::nullopt;
    const qint64 dataVersion = m_core->queryInt("PRAGMA data_version").value_or(0);
    RowChanges changes = std::exchange(m_changes, RowChanges{});
    const bool otherConnection = std::exchange(m_dataVersion, dataVersion) != dataVersion;
    if (changes.all || otherConnection || changes.rowids.size() > held / 4 + 64)
        return std::nullopt;
    std::sort(changes.rowids.begin(), changes.rowids.end());
    changes.rowids.erase(std::unique(changes.rowids.begin(), changes.rowids.end()), changes.rowids.end());
    return std::move(changes.rowids);
}

StoreCore::RowLog::~RowLog()
{
    if (m_core)
        std::erase(m_core->m_rowLogs, this);
}

// Update hook for each inserted, updated or deleted row. Every RowLog on a table of that name
// collects the rowid until kMaxLoggedRows, and from then on only records that everything changed.
void StoreCore::onRowWritten(void* self, int, const char*, const char* tableName, qint64 rowid)
{
    for (RowLog* log : static_cast<StoreCore*>(self)->m_rowLogs) {
        if (std::strcmp(log->m_table.sqlName(), tableName) != 0)
            continue;
        RowChanges& changes = log->m_changes;
        if (changes.all)
            continue;
        if (changes.rowids.size() >= kMaxLoggedRows)
            changes = RowChanges{true, {}};
        else
            changes.rowids.push_back(rowid);
    }
}

// Matches RowLogs by the TableInfo's address, not by name, and forces each one to a full reload at
// its next rowsToRead.
void StoreCore::markAllRowsChanged(const TableInfo& table)
{
    for (RowLog* log : m_rowLogs) {
        if (&log->m_table == &table)
            log->m_changes = RowChanges{true, {}};
    }
}

void StoreCore::setBusyTimeout(std::chrono::milliseconds timeout)
{
    m_busyTimeout = timeout;
    if (m_db)
        sqlite3_busy_timeout(m_db, int(timeout.count()));
}

void StoreCore::requireOpen() const
{
    if (!m_db)
        throw StoreError(QStringLiteral("The database is not open"));
}

void StoreCore::fail(const QString& doing, std::string_view sql) const
{
    // SQLite tells a full disk as "database or disk is full", or, where the shared memory of the log could
    // not grow, as "disk I/O error": say which it is.
    const int code = sqlite3_extended_errcode(m_db) & 0xff;
    const int systemError = sqlite3_system_errno(m_db);
    const bool diskFull =
        code == SQLITE_FULL || (code == SQLITE_IOERR && (systemError == ENOSPC || systemError == EDQUOT));
    QString cause = QString::fromUtf8(sqlite3_errmsg(m_db));
    if (diskFull)
        cause = QStringLiteral("the disk is full (%1)").arg(cause);
    throw StoreError(QStringLiteral("Database error while %1 (%2): %3").arg(doing, shortSql(sql), cause), diskFull);
}

// Each distinct SQL text is prepared once and kept until close(). The entry is owned through
// unique_ptr, so the returned reference stays valid when the cache grows.
StoreCore::CachedStatement& StoreCore::cachedFor(std::string_view sql)
{
    requireOpen();
    auto found = m_cache.find(std::string(sql));
    if (found != m_cache.end())
        return *found->second;
    auto cached = std::make_unique<CachedStatement>();
    cached->sql = std::string(sql);
    if (sqlite3_prepare_v3(m_db, cached->sql.data(), int(cached->sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &cached->statement, nullptr)
        != SQLITE_OK)
        fail(QStringLiteral("preparing a statement"), sql);
    CachedStatement& result = *cached;
    std::string key = cached->sql;
    m_cache.emplace(std::move(key), std::move(cached));
    return result;
}

StoreCore::Lease StoreCore::leaseCached(CachedStatement& cached)
{
    // The lease marks the cached statement busy and, on destruction, resets it and frees it again.
    // A one-off copy has no flag and is finalized instead.
    if (!cached.inUse)
        return Lease(*this, cached.statement, &cached.inUse, cached.sql);
    // The cached one is busy further up the stack (a nested use of the same statement): a one-off copy.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, cached.sql.data(), int(cached.sql.size()), &statement, nullptr) != SQLITE_OK)
        fail(QStringLiteral("preparing a statement"), cached.sql);
    return Lease(*this, statement, nullptr, cached.sql);
}

StoreCore::Lease StoreCore::prepare(std::string_view sql)
{
    return leaseCached(cachedFor(sql));
}

// Returns sqlite3_changes, the row count of the last completed INSERT, UPDATE or DELETE. For other
// statements that is whatever the count last was.
int StoreCore::execute(std::string_view sql, const SqlParams& params)
{
    Lease lease = prepare(sql);
    lease.bindAll(params);
    return lease.run();
}

std::optional<qint64> StoreCore::queryInt(std::string_view sql, const SqlParams& params)
{
    Lease lease = prepare(sql);
    lease.bindAll(params);
    if (!lease.step())
        return std::nullopt;
    // nullopt comes both from no row and from a NULL first column.
    return lease.row().optionalInt64(0);
}

QStringList StoreCore::tableNames(std::uint8_t mask)
{
    QStringList names;
    for (const TableInfo* table : allTables()) {
        // Bit i of the mask stands for the table of index i, so 0b101 names the tables of index 0
        // and 2.
        if (mask & (1u << table->index()))
            names << table->name();
    }
    return names;
}

void StoreCore::reportWrittenElsewhere()
{
    std::uint8_t mask = 0;
    for (const TableInfo* table : allTables())
        mask |= std::uint8_t(1u << table->index());
    emit tablesChanged(tableNames(mask));
}

void StoreCore::reportChanged(const TableInfo& table)
{
    const std::uint8_t bit = std::uint8_t(1u << table.index());
    // Inside a transaction the bit joins the innermost level and is announced at the outermost
    // commit. A rollback drops it together with its level.
    if (!m_pending.empty()) {
        m_pending.back() |= bit;
        return;
    }
    emit tablesChanged(tableNames(bit));
}

void StoreCore::beginTransaction()
{
    requireOpen();
    // The outermost level takes the write lock up front. Nested levels are savepoints named by
    // depth: the first nested begin opens s1 and the second opens s2.
    if (m_pending.empty())
        execute("BEGIN IMMEDIATE");
    else
        execute("SAVEPOINT s" + std::to_string(m_pending.size()));
    m_pending.push_back(0);
}

void StoreCore::commitTransaction()
{
    if (m_pending.size() == 1) {
        execute("COMMIT");
        const std::uint8_t mask = m_pending.back();
        m_pending.pop_back();
        if (mask)
            emit tablesChanged(tableNames(mask));
        return;
    }
    // Releasing the innermost savepoint folds its table mask into the level below, so a nested
    // commit announces nothing. With two levels, this releases s1.
    execute("RELEASE s" + std::to_string(m_pending.size() - 1));
    const std::uint8_t mask = m_pending.back();
    m_pending.pop_back();
    m_pending.back() |= mask;
}

void StoreCore::rollbackTransaction()
{
    // Errors are ignored here: the caller is already propagating the failure that led here, and
    // SQLite may have rolled the transaction back by itself.
    const std::size_t level = m_pending.size();
    m_pending.pop_back();
    if (level == 1) {
        // Autocommit is on when no transaction is open, for example after SQLite rolled one back
        // by itself.
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    const std::string name = "s" + std::to_string(level - 1);
    // Rolling back to a savepoint leaves it open, so it is released afterwards to undo the
    // matching begin completely.
    sqlite3_exec(m_db, ("ROLLBACK TO " + name + "; RELEASE " + name).c_str(), nullptr, nullptr, nullptr);
}

// Builds an INSERT over the columns whose bit is set, bit i for column i. InsertOrUpdate makes it
// an upsert on id: modified_at_utc keeps the larger of stored and new, other columns take the new
// value, and id is never overwritten. For id and title this gives ON CONFLICT(id) DO UPDATE SET
// title = excluded.title; a mask of only id gives DO NOTHING.
std::string StoreCore::insertSql(const TableInfo& table, InsertMode mode, std::uint32_t mask)
{
    std::string columns;
    std::string values;
    std::string updates;
    for (std::size_t i = 0; i < table.columns().size(); ++i) {
        if (!(mask & (1u << i)))
            continue;
        const char* name = table.columns()[i].name;
        if (!columns.empty()) {
            columns += ", ";
            values += ", ";
        }
        columns += name;
        values += '?';
        if (std::string_view(name) == kModifiedColumn) {
            if (!updates.empty())
                updates += ", ";
            updates.append(name).append(" = MAX(excluded.").append(name).append(", ").append(name).append(")");
        } else if (std::string_view(name) != "id") {
            if (!updates.empty())
                updates += ", ";
            updates.append(name).append(" = excluded.").append(name);
        }
    }
    std::string sql = std::string("INSERT INTO ") + table.sqlName() + " (" + columns + ") VALUES (" + values + ")";
    if (mode == InsertMode::InsertOrUpdate)
        sql += updates.empty() ? " ON CONFLICT(id) DO NOTHING" : " ON CONFLICT(id) DO UPDATE SET " + updates;
    return sql;
}

// Parameters come in the mask's column order, followed by any the condition uses. MAX(?,
// modified_at_utc) never moves the stamp backwards. An empty condition updates every row.
std::string StoreCore::updateSql(const TableInfo& table, std::uint32_t mask, std::string_view condition)
{
    std::string sql = std::string("UPDATE ") + table.sqlName() + " SET ";
    bool first = true;
    for (std::size_t i = 0; i < table.columns().size(); ++i) {
        if (!(mask & (1u << i)))
            continue;
        if (!first)
            sql += ", ";
        first = false;
        const char* name = table.columns()[i].name;
        if (std::string_view(name) == kModifiedColumn)
            sql.append(name).append(" = MAX(?, ").append(name).append(")");
        else
            sql.append(name).append(" = ?");
    }
    if (!condition.empty())
        sql.append(" WHERE ").append(condition);
    return sql;
}

// ---- Lease

StoreCore::Lease::Lease(StoreCore& core, sqlite3_stmt* statement, bool* inUse, std::string_view sql)
    : m_core(&core)
    , m_statement(statement)
    , m_inUse(inUse)
    , m_sql(sql)
{
    if (m_inUse)
        *m_inUse = true;
}

StoreCore::Lease::Lease(Lease&& other) noexcept
    : m_core(other.m_core)
    , m_statement(other.m_statement)
    , m_inUse(other.m_inUse)
    , m_sql(other.m_sql)
    , m_texts(std::move(other.m_texts))
{
    // The moved-from lease gives up the statement so that only one destructor resets or finalizes
    // it. The bound texts move along with their buffers.
    other.m_statement = nullptr;
    other.m_inUse = nullptr;
}

// This body runs before m_texts is destroyed, so SQLite has stopped using the bound bytes before
// they are freed.
StoreCore::Lease::~Lease()
{
    if (!m_statement)
        return;
    if (m_inUse) {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        *m_inUse = false;
    } else {
        sqlite3_finalize(m_statement);
    }
}

void StoreCore::Lease::check(int rc)
{
    if (rc != SQLITE_OK)
        m_core->fail(QStringLiteral("binding a parameter"), m_sql);
}

void StoreCore::Lease::bindNull(int index)
{
    check(sqlite3_bind_null(m_statement, index));
}

void StoreCore::Lease::bindValue(int index, qint64 value)
{
    check(sqlite3_bind_int64(m_statement, index, value));
}

void StoreCore::Lease::bindValue(int index, const QString& value)
{
    // Qt's UTF-8 encoder is much faster than SQLite's UTF-16 translation; the bytes live in the lease
    // until the statement is reset, so SQLite need not copy them.
    if (m_texts.empty())
        m_texts.reserve(16);
    m_texts.push_back(value.toUtf8());
    const QByteArray& bytes = m_texts.back();
    // A null QString is bound as an empty text, not as SQL NULL.
    check(sqlite3_bind_text(m_statement, index, bytes.isNull() ? "" : bytes.constData(), int(bytes.size()),
                            SQLITE_STATIC));
}

void StoreCore::Lease::bindValue(int index, const QDateTime& value)
{
    if (value.isValid())
        bindValue(index, SqlParam::toStoredSecs(value));
    else
        bindNull(index);
}

void StoreCore::Lease::bind(int index, const SqlParam& param)
{
    // Blobs are bound without a copy from the SqlParam's own bytes, so the params must outlive the
    // run of the statement.
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                bindNull(index);
            else if constexpr (std::is_same_v<T, qint64>)
                bindValue(index, value);
            else if constexpr (std::is_same_v<T, double>)
                check(sqlite3_bind_double(m_statement, index, value));
            else if constexpr (std::is_same_v<T, QString>)
                bindValue(index, value);
            else
                check(sqlite3_bind_blob64(m_statement, index, value.constData(), sqlite3_uint64(value.size()),
                                          SQLITE_STATIC));
        },
        param.value());
}

void StoreCore::Lease::bindAll(const SqlParams& params, int first)
{
    // SQLite numbers parameters from 1. first is the slot for params[0], and the rest follow
    // consecutively.
    for (std::size_t i = 0; i < params.size(); ++i)
        bind(first + int(i), params[i]);
}

// Returns true for a row and false when done. Any other result throws through fail().
bool StoreCore::Lease::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_core->fail(QStringLiteral("running a statement"), m_sql);
}

int StoreCore::Lease::run()
{
    // Steps to the end and discards any rows.
    while (step()) {}
    return sqlite3_changes(m_core->m_db);
}

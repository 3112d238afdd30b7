/*
 * Reads a database file of the previous format through SQLite's C interface, opened read-only, and
 * inserts its rows into the store under new ids. OldFile runs `SELECT * FROM` one table and hands
 * each row, with its 1-based number, to a callback as an OldRow. OldRow reads a column by name and
 * converts it to whole number, text or boolean, with nullopt for anything it cannot read. Lists
 * and series are imported before tasks, because their old-to-new id maps must be complete when
 * tasks resolve their links. A row whose id is not a whole number stops the import with a
 * StoreError.
 */
#include "database/v1_import.h"

#include "database/store_core.h"
#include "domain/clock.h"
#include "domain/rows.h"
#include "domain/store_error.h"
#include "engine/utf8_text.h"

#include <QHash>

#include <sqlite3.h>

#include <cmath>
#include <string>
#include <unordered_map>

namespace {

// One row of "SELECT * FROM <table>" of the old file, read by column name.
class OldRow {
public:
    // Keeps only a pointer and a reference. It is valid only inside the eachRow callback, while
    // the statement rests on that row and the name map exists.
    OldRow(sqlite3_stmt* statement, const std::unordered_map<std::string, int>& columns)
        : m_statement(statement)
        , m_columns(columns)
    {
    }

    // NULL, a missing column and text that is not a number give nullopt; reals are truncated.
    std::optional<qint64> integer(const char* name) const
    {
        // A column the old table lacks reads as absent, not as an error.
        const int column = indexOf(name);
        if (column < 0)
            return std::nullopt;
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            return sqlite3_column_int64(m_statement, column);
        case SQLITE_FLOAT:
            // Truncated toward zero: 2.9 gives 2, and -2.7 gives -2.
            return fromReal(sqlite3_column_double(m_statement, column));
        case SQLITE_TEXT: {
            // Text is trimmed, then read as a whole number, then as a real. " 42 " gives 42, "3.9"
            // gives 3, and "abc" gives nullopt.
            const QString text =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column)),
                                  sqlite3_column_bytes(m_statement, column))
                    .trimmed();
            bool ok = false;
            const qint64 whole = text.toLongLong(&ok);
            if (ok)
                return whole;
            const double real = text.toDouble(&ok);
            return ok ? fromReal(real) : std::nullopt;
        }
        // Blobs, and NULLs, give nullopt.
        default:
            return std::nullopt;
        }
    }

    std::optional<QString> text(const char* name) const
    {
        const int column = indexOf(name);
        if (column < 0)
            return std::nullopt;
        // SQLite returns null here for a NULL value. Numbers come back converted to text, so 5
        // reads as "5".
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        if (!data)
            return std::nullopt;
        return engine::utf8Text(QByteArrayView(data, sqlite3_column_bytes(m_statement, column)));
    }

    // NULL or a missing column: nullopt; 0 is false, anything else true.
    std::optional<bool> boolean(const char* name) const
    {
        const int column = indexOf(name);
        if (column < 0 || sqlite3_column_type(m_statement, column) == SQLITE_NULL)
            return std::nullopt;
        // nullopt here can only mean a value that does not read as a number, and that counts as
        // true. So "yes" is true, "0" is false, and 0.4 truncates to 0, which is false.
        const std::optional<qint64> value = integer(name);
        return !value || *value != 0;
    }

private:
    int indexOf(const char* name) const
    {
        // A name the query did not return gives -1, which each reader treats as a missing column.
        auto found = m_columns.find(name);
        return found == m_columns.end() ? -1 : found->second;
    }

    static std::optional<qint64> fromReal(double value)
    {
        // 9.2e18 is just below the largest qint64 (about 9.22e18), so the truncated value always
        // fits. NaN and infinities give nullopt.
        if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
            return std::nullopt;
        return qint64(std::trunc(value));
    }

    sqlite3_stmt* m_statement;
    const std::unordered_map<std::string, int>& m_columns;
};

// The old file, opened read-only for the length of the import.
class OldFile {
public:
    explicit OldFile(const QString& path)
    {
        // On failure, SQLite usually still returns a handle holding the error message, which fail
        // reads.
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            fail(QStringLiteral("opening it"));
    }
    // sqlite3_close_v2 on a null handle does nothing.
    ~OldFile() { sqlite3_close_v2(m_db); }
    OldFile(const OldFile&) = delete;
    OldFile& operator=(const OldFile&) = delete;

    template <class EachRow>
    void eachRow(const char* table, EachRow&& eachRow)
    {
        const std::string sql = std::string("SELECT * FROM ") + table;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            fail(QStringLiteral("reading %1").arg(QLatin1String(table)));
        // The statement is finalized on every exit from eachRow, including exceptions thrown by
        // fail or by the callback.
        struct Finalizer {
            sqlite3_stmt* s;
            ~Finalizer() { sqlite3_finalize(s); }
        } finalizer{statement};
        std::unordered_map<std::string, int> columns;
        // If two result columns share a name, emplace keeps the first one's index.
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
            columns.emplace(sqlite3_column_name(statement, i), i);
        // The row number is 1-based and appears only in error messages from requireId.
        int number = 0;
        for (;;) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE)
                break;
            // Any result other than a row or the end, such as a read error, aborts the whole
            // table.
            if (rc != SQLITE_ROW)
                fail(QStringLiteral("reading %1").arg(QLatin1String(table)));
            eachRow(OldRow(statement, columns), ++number);
        }
    }

private:
    [[noreturn]] void fail(const QString& doing) const
    {
        throw StoreError(
            QStringLiteral("error while %1: %2")
                .arg(doing, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory")));
    }

    sqlite3* m_db = nullptr;
};

qint64 requireId(const OldRow& row, const char* column, const char* table, int number)
{
    // A NULL or non-numeric id gives messages such as "row 3 of tasks has a list_id that is not a
    // whole number".
    const std::optional<qint64> id = row.integer(column);
    if (!id)
        throw StoreError(QStringLiteral("row %1 of %2 has a %3 that is not a whole number")
                             .arg(number)
                             .arg(QLatin1String(table), QLatin1String(column)));
    return *id;
}

} // namespace

void importFromV1(StoreCore& core, const QString& path)
{
    OldFile old(path);
    // One timestamp is read once and given to every imported row.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(Clock::nowSecs(), Qt::UTC);
    QHash<qint64, QString> listIds;
    QHash<qint64, QString> seriesIds;

    // Rows are inserted as they are read, so a throw leaves earlier rows in place unless the
    // caller runs this inside a transaction.
    old.eachRow("task_lists", [&](const OldRow& row, int number) {
        TaskListsCompanion list;
        list.id = newUuid();
        list.title = row.text("title").value_or(QString());
        list.type = ListKind::fromText(row.text("type").value_or(QString()));
        list.modifiedAtUtc = now;
        list.deleted = false;
        // If two old rows share an id, the later one's new id replaces the earlier mapping.
        listIds.insert(requireId(row, "id", "task_lists", number), list.id.value());
        core.insert(list);
    });

    old.eachRow("repeat_seriess", [&](const OldRow& row, int number) {
        RepeatSeriessCompanion series;
        series.id = newUuid();
        series.repeatRule = row.text("repeat_rule").value_or(QString());
        series.timeZone = row.text("time_zone").value_or(QString());
        series.deadlineTODMinutesLocal = row.integer("deadline_t_o_d_minutes_local").value_or(0);
        // The field is set only when the old value is non-NULL. Otherwise the new column's default
        // applies.
        if (auto exceptions = row.text("repeat_exceptions_json"))
            series.repeatExceptionsJson = *exceptions;
        series.modifiedAtUtc = now;
        series.deleted = false;
        seriesIds.insert(requireId(row, "id", "repeat_seriess", number), series.id.value());
        core.insert(series);
    });

    old.eachRow("tasks", [&](const OldRow& row, int number) {
        TasksCompanion task;
        task.id = newUuid();
        // A NULL link names no list (the empty text) or no series; any other value must be a number.
        QString listId;
        // A non-NULL old link must be a whole number or the import stops. A number no imported
        // list carried maps to the empty text, which QHash::value returns for a missing key.
        if (row.text("list_id"))
            listId = listIds.value(requireId(row, "list_id", "tasks", number));
        std::optional<QString> seriesId;
        if (row.text("series_id")) {
            // A series number no imported series carried leaves the task with no series.
            auto found = seriesIds.constFind(requireId(row, "series_id", "tasks", number));
            if (found != seriesIds.constEnd())
                seriesId = *found;
        }
        task.seriesId = seriesId;
        task.title = row.text("title").value_or(QString());
        task.importance = row.integer("importance").value_or(0);
        if (auto bold = row.boolean("title_bold"))
            task.titleBold = *bold;
        task.listId = listId;
        task.type = ItemKind::fromText(row.text("type").value_or(QString()));
        task.timeToComplete = row.integer("time_to_complete").value_or(0);
        if (auto note = row.text("note"))
            task.note = *note;
        const auto instant = [&](const char* column) -> std::optional<QDateTime> {
            // Old times are whole seconds since the epoch, read as UTC. A NULL or unreadable value
            // gives no time.
            if (auto secs = row.integer(column))
                return QDateTime::fromSecsSinceEpoch(*secs, Qt::UTC);
            return std::nullopt;
        };
        task.deadlineUtc = instant("deadline_utc");
        if (auto allDay = row.boolean("is_all_day"))
            task.isAllDay = *allDay;
        task.dateTimeCompleted = instant("date_time_completed");
        if (auto sortOrder = row.integer("sort_order"))
            task.sortOrder = *sortOrder;
        task.alertOffsets = row.text("alert_offsets");
        task.modifiedAtUtc = now;
        task.deleted = false;
        core.insert(task);
    });
}

// Backups of a large store (100 lists, 98,900 tasks, 1,000 series), each against a bare yardstick in the
// same run: writing the backup file against the sqlite3 shell dumping the same tables as JSON, and reading
// it back against a parse plus one transaction that tombstones every row and inserts the file's rows.

#include "database/app_database.h"
#include "database/backup_body.h"
#include "database/backup_reader.h"
#include "database/store_queries.h"
#include "domain/ids.h"
#include "domain/timezone_utils.h"
#include "engine/whole_file_writer.h"
#include "operations/app_connection.h"
#include "services/backup_manager.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

constexpr int kLists = 100;
constexpr int kTasks = 98900;
constexpr int kSeries = 1000;

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    QString backupPath;
    QString dumpPath;
    QByteArray backup;

    Fixture()
    {
        db = std::make_unique<AppDatabase>(openAppConnection(dir.filePath("support"), dir.filePath("documents")));
        StoreCore& core = db->core();
        core.transaction([&] {
            std::vector<QString> lists;
            for (int i = 0; i < kLists; ++i) {
                TaskListsCompanion list;
                list.title = QStringLiteral("List %1").arg(i);
                list.type = i % 2 ? QStringLiteral("todo") : QStringLiteral("memo");
                lists.push_back(insertTaskList(core, list));
            }
            const QDateTime base(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
            for (int i = 0; i < kTasks; ++i) {
                TasksCompanion task;
                task.title = QStringLiteral("Task number %1 with a \"quoted\" word").arg(i);
                task.importance = i % 5;
                task.listId = lists[size_t(i % kLists)];
                task.type = QStringLiteral("task");
                task.timeToComplete = 600;
                task.note =
                    QStringLiteral("A note for task %1\nwith a second line and a link https://example.org/%1").arg(i);
                task.deadlineUtc = base.addSecs(3600LL * i);
                if (i % 3 == 0)
                    task.dateTimeCompleted = base.addSecs(3600LL * i + 60);
                task.sortOrder = i;
                task.alertOffsets = QStringLiteral("900,0");
                insertTask(core, task);
            }
            for (int i = 0; i < kSeries; ++i) {
                RepeatSeriessCompanion series;
                series.repeatRule = QStringLiteral(R"({"freq":"daily","interval":1,"count":null})");
                series.timeZone = QStringLiteral("Europe/Berlin");
                series.deadlineTODMinutesLocal = 540;
                series.repeatExceptionsJson = QStringLiteral("[]");
                series.templateJson =
                    QStringLiteral(R"({"title":"Series %1","listId":"%2"})").arg(i).arg(lists[size_t(i % kLists)]);
                insertSeries(core, series);
            }
        });
        backupPath = dir.filePath("backup.json");
        dumpPath = dir.filePath("dump.json");
        backup = BackupManager::buildBackupJson(databaseAsJSONFromDb(*db), "2.1.0", "42");
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_WriteBackupFile(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        const QByteArray text = BackupManager::buildBackupJson(databaseAsJSONFromDb(*f.db), "2.1.0", "42");
        if (!engine::writeWholeFile(f.backupPath, text))
            throw std::runtime_error("write failed");
    }
    state.counters["bytes"] = double(QFileInfo(f.backupPath).size());
}

void BM_BareShellJsonDump(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString dbPath = f.db->core().path();
    for (auto _ : state) {
        QProcess shell;
        shell.setStandardOutputFile(f.dumpPath);
        shell.start("sqlite3",
                    {"-json", dbPath, "SELECT * FROM task_lists; SELECT * FROM tasks; SELECT * FROM repeat_seriess;"});
        if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
            throw std::runtime_error("the sqlite3 shell failed");
    }
    state.counters["bytes"] = double(QFileInfo(f.dumpPath).size());
}

void BM_ReadBackupIntoStore(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString text = QString::fromUtf8(f.backup);
    for (auto _ : state) {
        bool ok = importDatabaseFromJsonIntoDb(
            *f.db, text, "42", [](const QString&) {}, "2.1.0");
        if (!ok)
            throw std::runtime_error("import failed");
    }
}

void bindColumn(sqlite3_stmt* insert, int index, const ColumnInfo& column, const Json& value)
{
    if (value.is_null())
        sqlite3_bind_null(insert, index);
    else if (column.kind == ColumnKind::Text) {
        const auto& s = value.get_ref<const std::string&>();
        sqlite3_bind_text(insert, index, s.data(), int(s.size()), SQLITE_STATIC);
    } else if (column.kind == ColumnKind::Bool)
        sqlite3_bind_int64(insert, index, value.get<bool>() ? 1 : 0);
    else if (column.kind == ColumnKind::DateTime)
        sqlite3_bind_int64(insert, index, value.get<qint64>() / 1000);
    else
        sqlite3_bind_int64(insert, index, value.get<qint64>());
}

void BM_BareParseAndReplace(benchmark::State& state)
{
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    sqlite3_open_v2(f.db->core().path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const std::string text = f.backup.toStdString();
    const TableInfo* tables[] = {&taskListsTable(), &tasksTable(), &repeatSeriessTable()};
    const char* keys[] = {"taskLists", "tasks", "seriess"};
    std::vector<sqlite3_stmt*> inserts;
    for (const TableInfo* table : tables) {
        std::string sql =
            std::string("INSERT OR REPLACE INTO ") + table->sqlName() + " (" + table->columnList() + ") VALUES (";
        for (size_t i = 0; i < table->columns().size(); ++i)
            sql += i ? ", ?" : "?";
        sql += ")";
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        inserts.push_back(s);
    }
    for (auto _ : state) {
        const Json backup = Json::parse(text);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const TableInfo* table : tables) {
            const std::string sql = std::string("UPDATE ") + table->sqlName()
                                    + " SET deleted = 1, dirty = 1, modified_at_utc = strftime('%s','now')";
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        }
        for (size_t t = 0; t < 3; ++t) {
            sqlite3_stmt* insert = inserts[t];
            for (const Json& row : backup["data"][keys[t]]) {
                int index = 1;
                for (const ColumnInfo& column : tables[t]->columns())
                    bindColumn(insert, index++, column, row[column.field]);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    for (sqlite3_stmt* s : inserts)
        sqlite3_finalize(s);
    sqlite3_close(db);
}

} // namespace

BENCHMARK(BM_WriteBackupFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BareShellJsonDump)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReadBackupIntoStore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BareParseAndReplace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TimeZoneUtils::setAppZone(QTimeZone("Europe/Berlin"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

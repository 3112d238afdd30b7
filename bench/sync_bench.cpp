// One sync run that pushes 10,000 unsent task rows to the loopback server and pulls them back from the
// start, against the same two requests sent by a bare QNetworkAccessManager, with the rows read, marked
// and written back by the bare SQLite C API.

#include "database/app_database.h"
#include "database/database_opener.h"
#include "domain/ids.h"
#include "domain/timezone_utils.h"
#include "operations/app_connection.h"
#include "services/settings/credential_store.h"
#include "services/settings/settings_manager.h"
#include "services/sync/sync_service.h"
#include "services/sync/sync_wire.h"
#include "support/loopback_server.h"
#include "support/test_host.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <string>

using json = nlohmann::ordered_json;

namespace {

// Rows written to the store, each expected to be both pushed and pulled.
constexpr int kRows = 10000;

// Row i has the id "task-i", so the ids are identical in every setup. The dirty flag marks each
// row as unsent for the push.
TasksCompanion taskRow(int i)
{
    TasksCompanion c;
    c.modifiedAtUtc = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    c.dirty = true;
    c.id = QStringLiteral("task-") + QString::number(i);
    c.title = QStringLiteral("Task number ") + QString::number(i) + QStringLiteral(" of the benchmark list");
    c.importance = i % 5;
    c.listId = QStringLiteral("bench-list");
    c.type = QStringLiteral("task");
    c.timeToComplete = 600;
    c.note = QStringLiteral("A short note for task ") + QString::number(i);
    // The sort order equals the index, so row 42 sorts at 42.
    c.sortOrder = i;
    c.alertOffsets = QStringLiteral("900,0");
    return c;
}

// Waits for a task in a nested event loop.
template <class T>
T await(QCoro::Task<T> task)
{
    // Holds the task's value once the runner coroutine has finished.
    std::optional<T> result;
    QEventLoop loop;
    // The runner coroutine runs immediately up to its first suspension. If the awaited task never
    // suspends, quit is called before the loop runs, and a later exec would not stop, hence the
    // check below.
    auto runner = [&]() -> QCoro::Task<void> {
        result.emplace(co_await std::move(task));
        loop.quit();
    }();
    // Enters the loop only while the result is still missing.
    if (!result)
        loop.exec();
    return std::move(*result);
}
// The same wait for tasks that return no value, using a flag instead of an optional.
void await(QCoro::Task<void> task)
{
    bool done = false;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<void> {
        co_await std::move(task);
        done = true;
        loop.quit();
    }();
    if (!done)
        loop.exec();
}

// A fresh account on a fresh server, and a store whose 10,000 rows are all unsent.
struct Setup {
    // Members are built in this order and destroyed in reverse, so the temporary directory is
    // removed before the server and the host.
    TestHost host;
    LoopbackServer server;
    QTemporaryDir dir;
    std::string token;

    // Clears settings and credentials left by any earlier iteration. It then creates an account on
    // the server and saves the server URL, the session and the token, with the sync cursor at 0 so
    // that a pull starts from the beginning.
    Setup()
    {
        SettingsManager::reset();
        CredentialStore::reset();
        token = server.createAccount("bench@example.com", "pw");
        await(SettingsManager::setProdServerUrl(server.url()));
        await(SettingsManager::saveSession(QStringLiteral("d"), QStringLiteral("Bench"),
                                           QStringLiteral("bench@example.com"), QString::fromStdString(token)));
        await(SettingsManager::setSyncCursor(0));
    }
    // Path of the database file that the bare benchmark fills and then opens directly.
    QString databaseFile() const { return dir.filePath(QStringLiteral("bare.sqlite")); }
    void fill(StoreCore& core)
    {
        // One transaction around all inserts, as in the store benchmarks.
        core.transaction([&] {
            for (int i = 0; i < kRows; ++i)
                core.insert(taskRow(i));
        });
    }
};

void BM_SyncNowPushAndPullAll(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration gets a fresh server, account and store, built without timing, so only the
        // sync run is measured.
        auto setup = std::make_unique<Setup>();
        // The store lives in an app subdirectory of the setup's temporary directory.
        auto db =
            std::make_unique<AppDatabase>(openAppConnection(setup->dir.filePath(QStringLiteral("app")), QString()));
        await(db->deleteAllData());
        setup->fill(db->core());
        state.ResumeTiming();
        // The whole timed part: one sync run, awaited in a nested event loop.
        const SyncOutcome outcome = await(SyncService::syncNow(*db));
        // Both counts must be 10,000: every unsent row pushed, and every task pulled back from
        // cursor 0.
        if (outcome.pushed != kRows || outcome.pulledTasks != kRows)
            state.SkipWithError("the run did not exchange every row");
        state.PauseTiming();
        // The database is released first, because its file lives in the setup's directory.
        db.reset();
        setup.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SyncNowPushAndPullAll)->Unit(benchmark::kMillisecond);

// Sends one request and blocks in a nested event loop until the reply finishes. A body makes it a
// JSON POST and no body makes it a GET. The reply is read before deleteLater schedules its
// deletion.
QByteArray bareRequest(QNetworkAccessManager& network, const QUrl& url, const QByteArray& token,
                       std::optional<QByteArray> body)
{
    QNetworkRequest request(url);
    if (body)
        request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Authorization", "Bearer " + token);
    QNetworkReply* reply = body ? network.post(request, *body) : network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return answer;
}

void BM_BareRequestsAndWrites(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto setup = std::make_unique<Setup>();
        {
            // The store creates and fills the file inside its own scope, so its connection is
            // closed before the raw handle opens the same file.
            StoreCore core;
            core.open(setup->databaseFile());
            createTables(core);
            setup->fill(core);
        }
        sqlite3* db = nullptr;
        // Opened without SQLITE_OPEN_CREATE, because the file must already exist.
        sqlite3_open_v2(setup->databaseFile().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        const QByteArray token = QByteArray::fromStdString(setup->token);
        QNetworkAccessManager network;
        state.ResumeTiming();

        // Push: read the unsent rows, send them, mark the applied ones.
        json body = json::object();
        // The push body carries empty arrays for task lists and repeat series next to the tasks.
        body["taskLists"] = json::array();
        body["tasks"] = json::array();
        body["repeatSeries"] = json::array();
        json& tasks = body["tasks"];
        sqlite3_stmt* read = nullptr;
        // Only rows still marked dirty are read for the push.
        sqlite3_prepare_v2(
            db,
            "SELECT id, title, importance, list_id, type, time_to_complete, note, sort_order, alert_offsets, "
            "modified_at_utc FROM tasks WHERE dirty = 1",
            -1, &read, nullptr);
        while (sqlite3_step(read) == SQLITE_ROW) {
            // Reads text up to its terminating NUL rather than by byte count.
            const auto text = [&](int i) {
                return std::string(reinterpret_cast<const char*>(sqlite3_column_text(read, i)));
            };
            // Fields the query does not read are sent as fixed values: seriesId, deadline and
            // completion are null, titleBold is true, and isAllDay and deleted are false.
            tasks.push_back(json{{"id", text(0)},
                                 {"seriesId", nullptr},
                                 {"title", text(1)},
                                 {"importance", sqlite3_column_int64(read, 2)},
                                 {"titleBold", true},
                                 {"listId", text(3)},
                                 {"type", text(4)},
                                 {"timeToComplete", sqlite3_column_int64(read, 5)},
                                 {"note", text(6)},
                                 {"deadlineUtc", nullptr},
                                 {"isAllDay", false},
                                 {"dateTimeCompleted", nullptr},
                                 {"sortOrder", sqlite3_column_int64(read, 7)},
                                 {"alertOffsets", text(8)},
                                 {"modifiedAtUtc", sqlite3_column_int64(read, 9)},
                                 {"deleted", false}});
        }
        // Finalized before the write transaction begins.
        sqlite3_finalize(read);
        const std::string pushText = body.dump();
        const json pushed =
            json::parse(bareRequest(network, QUrl(setup->server.url() + QStringLiteral("/v1/sync/push")), token,
                                    QByteArray::fromStdString(pushText))
                            .toStdString());
        // BEGIN IMMEDIATE takes the write lock at the start rather than at the first write.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* mark = nullptr;
        sqlite3_prepare_v2(db, "UPDATE tasks SET dirty = 0 WHERE id = ?", -1, &mark, nullptr);
        // Only the ids the server lists in appliedIds.tasks are marked clean; any id it leaves out
        // stays dirty.
        for (const json& id : pushed["appliedIds"]["tasks"]) {
            const std::string text = id.get<std::string>();
            sqlite3_bind_text(mark, 1, text.data(), int(text.size()), SQLITE_STATIC);
            sqlite3_step(mark);
            sqlite3_reset(mark);
        }
        sqlite3_finalize(mark);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

        // Pull: fetch everything and write each row back.
        const json pulled =
            json::parse(bareRequest(network, QUrl(setup->server.url() + QStringLiteral("/v1/sync/pull?since=0")), token,
                                    std::nullopt)
                            .toStdString());
        // The pull asked with since=0, so the reply holds every task, and all of them are written
        // back in one transaction.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* upsert = nullptr;
        // The upsert inserts a missing row or overwrites the existing one with the same id,
        // leaving deleted and dirty both at 0.
        sqlite3_prepare_v2(
            db,
            "INSERT INTO tasks (modified_at_utc, deleted, dirty, id, series_id, title, importance, title_bold, "
            "list_id, type, time_to_complete, note, deadline_utc, is_all_day, date_time_completed, sort_order, "
            "alert_offsets) VALUES (?, 0, 0, ?, NULL, ?, ?, 1, ?, ?, ?, ?, NULL, 0, NULL, ?, ?) "
            "ON CONFLICT(id) DO UPDATE SET modified_at_utc = excluded.modified_at_utc, deleted = 0, dirty = 0, "
            "title = excluded.title, importance = excluded.importance, list_id = excluded.list_id, "
            "type = excluded.type, time_to_complete = excluded.time_to_complete, note = excluded.note, "
            "sort_order = excluded.sort_order, alert_offsets = excluded.alert_offsets",
            -1, &upsert, nullptr);
        int written = 0;
        for (const json& row : pulled["tasks"]) {
            const std::string id = row["id"], title = row["title"], list = row["listId"], type = row["type"],
                              note = row["note"], alerts = row["alertOffsets"];
            sqlite3_bind_int64(upsert, 1, row["modifiedAtUtc"].get<qint64>());
            // SQLITE_TRANSIENT makes SQLite copy each string when it is bound.
            sqlite3_bind_text(upsert, 2, id.data(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(upsert, 3, title.data(), int(title.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(upsert, 4, row["importance"].get<qint64>());
            sqlite3_bind_text(upsert, 5, list.data(), int(list.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(upsert, 6, type.data(), int(type.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(upsert, 7, row["timeToComplete"].get<qint64>());
            sqlite3_bind_text(upsert, 8, note.data(), int(note.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(upsert, 9, row["sortOrder"].get<qint64>());
            sqlite3_bind_text(upsert, 10, alerts.data(), int(alerts.size()), SQLITE_TRANSIENT);
            sqlite3_step(upsert);
            sqlite3_reset(upsert);
            // Counts the rows handed to the upsert, one per task in the reply.
            ++written;
        }
        sqlite3_finalize(upsert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (written != kRows)
            state.SkipWithError("the bare exchange did not write every row");

        state.PauseTiming();
        // The raw connection is closed before the setup removes its directory.
        sqlite3_close(db);
        setup.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareRequestsAndWrites)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Provides the event processing that the nested event loops and the network manager rely on.
    QCoreApplication app(argc, argv);
    TimeZoneUtils::setAppZone(QTimeZone("America/New_York"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

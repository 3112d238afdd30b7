// How long the window's thread waits at most while a large pull comes in: a first sync of a user's store
// (see user_store.h; every row the server holds, tombstones included, about 50 MB) and a reply of the same
// size that is not JSON (its first byte is wrong, or only its last one), each through the loopback server,
// against a bare yardstick in the same run, in interleaved pairs (which one goes first alternates):
//
//   app   SyncService::syncNow on a new store: the request, the reply read and parsed, its rows merged
//   bare  the same GET by a bare QNetworkAccessManager, the body read as it comes (half a megabyte at a time)
//         and nothing else
//
// A timer on the window's thread ticks every millisecond and notes the longest gap between its ticks: the
// longest the thread was held. Wall time and the process's CPU time stand beside it, and the peak resident
// memory of the process during the run above where it started (VmHWM, reset before each run; the server's
// copies of the reply are in both). Medians of the pairs.
//
//   bench_sync_pull_bench [--items 140000] [--pairs 5] [--only valid|not-json|late-error]

#include "database/app_database.h"
#include "database/database_opener.h"
#include "domain/timezone_utils.h"
#include "operations/app_connection.h"
#include "services/settings/credential_store.h"
#include "services/settings/settings_manager.h"
#include "services/sync/sync_service.h"
#include "services/sync/sync_wire.h"
#include "support/loopback_server.h"
#include "support/run_task.h"
#include "support/test_host.h"
#include "user_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// A figure of /proc/self/status in MB (Linux): "VmRSS" now, "VmHWM" the peak since the last reset.
double statusMb(const QByteArray& key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}

// Gives freed memory back and starts a new peak; the resident memory it starts from.
double startPeakMemory()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return statusMb("VmRSS");
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// Notes the longest gap between the ticks of a 1 ms timer on this thread, and the most CPU time this thread
// spent between two ticks (on a loaded machine a gap also holds time the thread waited for a core).
class GapMeter {
public:
    GapMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_cpu = threadCpuMs();
        m_timer.start();
    }
    double longestMs()
    {
        tick();
        return m_longest;
    }
    double longestCpuMs() const { return m_longestCpu; }

private:
    void tick()
    {
        m_longest = std::max(m_longest, double(m_clock.nsecsElapsed()) / 1e6);
        m_clock.restart();
        const double cpu = threadCpuMs();
        m_longestCpu = std::max(m_longestCpu, cpu - m_cpu);
        m_cpu = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_longest = 0;
    double m_cpu = 0;
    double m_longestCpu = 0;
};

struct Cost {
    double longestWaitMs = 0;
    double longestCpuMs = 0;
    double wallMs = 0;
    double cpuMs = 0;
    double peakMb = 0; // above the resident memory at the start
};

// Runs work in the event loop of this thread, measured.
Cost measured(const std::function<QCoro::Task<void>()>& work)
{
    const double startMb = startPeakMemory();
    const double cpu = processCpuMs();
    const auto start = std::chrono::steady_clock::now();
    QEventLoop loop;
    bool done = false;
    std::optional<GapMeter> meter;
    meter.emplace();
    auto runner = [&]() -> QCoro::Task<void> {
        co_await work();
        done = true;
        loop.quit();
    };
    QCoro::Task<void> running = runner();
    if (!done)
        loop.exec();
    Cost cost;
    cost.longestWaitMs = meter->longestMs();
    cost.longestCpuMs = meter->longestCpuMs();
    meter.reset();
    cost.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cost.cpuMs = processCpuMs() - cpu;
    cost.peakMb = statusMb("VmHWM") - startMb;
    return cost;
}

// Every row of a user's store as the server sends it in a pull from the start.
std::string pullBody(int items)
{
    QTemporaryDir dir;
    StoreCore core;
    core.open(dir.filePath(QStringLiteral("server.sqlite")));
    core.transaction([&] { createTables(core); });
    UserStoreShape shape;
    shape.items = items;
    fillUserStore(core, shape);
    std::string body = "{";
    const auto add = [&](const char* key, const auto& rows, const auto& toJson) {
        body.append("\"").append(key).append("\":[");
        for (std::size_t i = 0; i < rows.size(); ++i)
            body.append(i ? "," : "").append(toJson(rows[i]).dump());
        body.append("],");
    };
    add("taskLists", core.select<TaskList>(), sync_wire::listToJson);
    add("tasks", core.select<Task>(), sync_wire::taskToJson);
    add("repeatSeries", core.select<RepeatSeries>(), sync_wire::seriesToJson);
    return body + "\"cursor\":1}";
}

// A text of the same size that is not JSON: an error page, or a valid pull whose very last byte is wrong.
std::string notJson(std::size_t size)
{
    std::string page = "<html><body><pre>";
    while (page.size() < size - 20)
        page += "Service temporarily unavailable; the upstream answered with an error page.\n";
    return page + "</pre></body></html>";
}

class Bench {
public:
    Bench()
    {
        SettingsManager::reset();
        CredentialStore::reset();
        m_token = m_server.createAccount("bench@example.com", "pw");
        runTask(SettingsManager::setProdServerUrl(m_server.url()));
        runTask(SettingsManager::saveSession(QStringLiteral("d"), QStringLiteral("Bench"),
                                             QStringLiteral("bench@example.com"), QString::fromStdString(m_token)));
    }

    void serve(const std::string& body)
    {
        m_server.failPath("/v1/sync/pull", LoopbackServer::Fault::status(200, body));
    }

    // One first sync of a new store; false when it failed.
    Cost app(bool& succeeded)
    {
        QTemporaryDir dir;
        auto db = std::make_unique<AppDatabase>(openAppConnection(dir.filePath(QStringLiteral("app")), QString()));
        runTask(db->deleteAllData());
        runTask(SettingsManager::setSyncCursor(0));
        succeeded = false;
        const Cost cost = measured([&]() -> QCoro::Task<void> {
            try {
                co_await SyncService::syncNow(*db);
                succeeded = true;
            } catch (const std::exception&) {
            }
        });
        return cost;
    }

    Cost bare()
    {
        QNetworkAccessManager network;
        return measured([&]() -> QCoro::Task<void> {
            QNetworkRequest request(QUrl(m_server.url() + QStringLiteral("/v1/sync/pull?since=0")));
            request.setRawHeader("Authorization", "Bearer " + QByteArray::fromStdString(m_token));
            QNetworkReply* reply = network.get(request);
            reply->setReadBufferSize(512 * 1024);
            qint64 read = 0;
            QObject::connect(reply, &QNetworkReply::readyRead, [&] { read += reply->readAll().size(); });
            QEventLoop wait;
            QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
            if (!reply->isFinished())
                wait.exec();
            read += reply->readAll().size();
            reply->deleteLater();
            if (read == 0)
                throw std::runtime_error("the bare request read nothing");
            co_return;
        });
    }

private:
    TestHost m_host;
    LoopbackServer m_server;
    std::string m_token;
};

void comparePairs(Bench& bench, const char* name, int pairs, bool shouldSucceed)
{
    std::vector<Cost> app, bare;
    for (int pair = 0; pair < pairs; ++pair) {
        for (const bool appFirst : {pair % 2 == 0, pair % 2 != 0}) {
            if (appFirst) {
                bool succeeded = false;
                app.push_back(bench.app(succeeded));
                if (succeeded != shouldSucceed)
                    throw std::runtime_error(std::string(name) + ": the sync did not end as expected");
            } else {
                bare.push_back(bench.bare());
            }
        }
    }
    const auto med = [](const std::vector<Cost>& costs, double Cost::*figure) {
        std::vector<double> values;
        for (const Cost& cost : costs)
            values.push_back(cost.*figure);
        return median(values);
    };
    for (const auto& [side, costs] : {std::pair{"app ", &app}, std::pair{"bare", &bare}}) {
        std::printf("%-10s %s  longest wait %7.1f ms (its own cpu %7.1f ms)  wall %7.1f ms  cpu %7.1f ms  peak +%6.1f "
                    "MB\n",
                    name, side, med(*costs, &Cost::longestWaitMs), med(*costs, &Cost::longestCpuMs),
                    med(*costs, &Cost::wallMs), med(*costs, &Cost::cpuMs), med(*costs, &Cost::peakMb));
    }
    std::printf("%-10s medians of %d pairs\n", name, pairs);
    std::fflush(stdout);
}

QString argument(const QStringList& args, const QString& name, const QString& fallback = {})
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TimeZoneUtils::setAppZone(QTimeZone("Europe/Berlin"));
    const QStringList args = app.arguments();
    const int items = argument(args, QStringLiteral("--items"), QStringLiteral("140000")).toInt();
    const int pairs = argument(args, QStringLiteral("--pairs"), QStringLiteral("5")).toInt();
    const QString only = argument(args, QStringLiteral("--only"));
    try {
        const std::string valid = pullBody(items);
        std::printf("pull: %d item rows, %.1f MB\n", items, double(valid.size()) / 1e6);
        Bench bench;
        if (only.isEmpty() || only == QLatin1String("valid")) {
            bench.serve(valid);
            comparePairs(bench, "valid", pairs, true);
        }
        if (only.isEmpty() || only == QLatin1String("not-json")) {
            bench.serve(notJson(valid.size()));
            comparePairs(bench, "not-json", pairs, false);
        }
        if (only.isEmpty() || only == QLatin1String("late-error")) {
            bench.serve(valid.substr(0, valid.size() - 1) + "x");
            comparePairs(bench, "late-error", pairs, false);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}

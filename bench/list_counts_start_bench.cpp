// The list counts' first read on a large store, after the first frame of a start: the window's thread's
// longest wait from the first frame on (a timer that should fire every 2 ms measures it), the time until
// the counts are there, the process's CPU time, and its memory at the first frame and after. Three kinds
// of start, each run a process of its own, in turn (which one goes first rotates), medians of the runs:
//
//   thread   the drawer's counts, read as the app reads them (the items read whole on a thread of their own)
//   window   the same counts read whole on the window's thread, as they were before
//   none     no counts at all: the yardstick, what a start without them waits and holds
//
// The start: the store opened and the first list shown in a list view (its first frame), then the drawer's
// counts of every list; measured for `--span` ms after the first frame.
//
//   bench_list_counts_start_bench [--store FILE] [--items 1000000] [--shown 10000] [--runs 5] [--span 4000]
//
// FILE: a store file made by bench_backup_bench --make-store (or by this program, when FILE is missing:
// a user's store of --items items whose first list holds --shown of them). Without --store, a store is
// made in a temporary folder for the run.

#include "bench/user_store.h"
#include "database/app_database.h"
#include "database/store_queries.h"
#include "domain/timezone_utils.h"
#include "operations/app_connection.h"
#include "presentation/list_order.h"
#include "screens/tasks_list_screen.h"
#include "services/animation/entry_fades.h"
#include "services/editing/list_operations.h"
#include "services/work/background_work.h"
#include "widgets/kit/app_theme.h"
#include "widgets/list_labels.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const QString kStoreName = QStringLiteral("release/brambleworx_v2.sqlite");

QString argument(const QStringList& args, const QString& name, const QString& fallback = {})
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

// A field of /proc/self/status in kB.
qint64 statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Makes the store through the app's own opener, then fills it as a user's.
void makeStore(const QString& file, int items, int shown)
{
    QTemporaryDir dir;
    {
        AppDatabase database(openAppConnection(dir.path(), QString()));
        StoreCore& core = database.core();
        core.execute("DELETE FROM tasks");
        core.execute("DELETE FROM task_lists");
        UserStoreShape shape;
        shape.items = items;
        shape.shownItems = shown;
        fillUserStore(core, shape);
        core.execute("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    QFile::remove(file);
    if (!QFile::copy(dir.filePath(kStoreName), file))
        throw std::runtime_error("the store file cannot be written");
}

// One start in this process; prints its figures on one line.
int runOne(const QString& mode, const QString& supportFolder, int spanMs)
{
    AppDatabase database(openAppConnection(supportFolder, QString()));
    QString shownList;
    QStringList ids;
    for (const TaskList& list : getAllTaskLists(database.core())) {
        if (shownList.isEmpty())
            shownList = list.id;
        ids << list.id;
    }
    EntryFades fades;
    ListOperations lists(database);
    TaskListView view(database, fades, lists);
    bool rebuilt = false;
    QObject::connect(&view, &TaskListView::rebuilt, [&] { rebuilt = true; });
    view.resize(1200, 800);
    view.setInputs(shownList, QStringLiteral("all"));
    view.show();
    while (!rebuilt || view.isWaiting())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    const qint64 rssAtFrameKb = statusKb("VmRSS");
    const double cpuAtFrame = processCpuMs();

    // From the first frame on: the longest time between two turns of the window's thread.
    QElapsedTimer sinceFrame;
    sinceFrame.start();
    qint64 lastTick = 0;
    qint64 longestWait = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = sinceFrame.nsecsElapsed();
        longestWait = std::max(longestWait, now - lastTick);
        lastTick = now;
    });
    ticks.start(2);

    qint64 countsAtMs = -1;
    std::unique_ptr<ListCountsFollower> follower;
    std::unique_ptr<Watch<ListCountsById>> watch;
    const auto arrived = [&] {
        if (countsAtMs < 0)
            countsAtMs = sinceFrame.elapsed();
    };
    if (mode == QLatin1String("thread")) {
        follower = std::make_unique<ListCountsFollower>(&database);
        QObject::connect(follower.get(), &ListCountsFollower::countsChanged, [&] {
            if (follower->counts(shownList))
                arrived();
        });
        follower->setListIds(ids);
    } else if (mode == QLatin1String("window")) {
        watch = watchListCounts(database, ids);
        QObject::connect(watch.get(), &WatchBase::changed, arrived);
    }
    QEventLoop span;
    QTimer::singleShot(std::max<qint64>(0, spanMs - sinceFrame.elapsed()), &span, &QEventLoop::quit);
    span.exec();
    ticks.stop();
    if (mode != QLatin1String("none") && countsAtMs < 0)
        throw std::runtime_error("the counts did not arrive within the span");
    std::printf("RESULT %.1f %lld %.1f %lld %lld %lld\n", double(longestWait) / 1e6, countsAtMs,
                processCpuMs() - cpuAtFrame, rssAtFrameKb, statusKb("VmRSS"), statusKb("VmHWM"));
    std::fflush(stdout);
    BackgroundWork::stopAll();
    return 0;
}

struct Figures {
    std::vector<double> longestWait, countsAt, cpu, rssAtFrame, rssAfter, peak;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyAppTheme(app);
    TimeZoneUtils::setAppZone(QTimeZone(QByteArray("America/New_York")));
    const QStringList args = app.arguments();
    const int spanMs = argument(args, QStringLiteral("--span"), QStringLiteral("4000")).toInt();
    try {
        if (args.contains(QStringLiteral("--one")))
            return runOne(argument(args, QStringLiteral("--one")), argument(args, QStringLiteral("--support")), spanMs);

        QTemporaryDir dir;
        QString store = argument(args, QStringLiteral("--store"));
        if (store.isEmpty())
            store = dir.filePath(QStringLiteral("store.sqlite"));
        if (!QFile::exists(store)) {
            std::printf("making the store...\n");
            std::fflush(stdout);
            makeStore(store, argument(args, QStringLiteral("--items"), QStringLiteral("1000000")).toInt(),
                      argument(args, QStringLiteral("--shown"), QStringLiteral("10000")).toInt());
        }
        const int runs = argument(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt();
        const QStringList modes{QStringLiteral("thread"), QStringLiteral("window"), QStringLiteral("none")};
        std::map<QString, Figures> figures;
        for (int run = 0; run < runs; ++run) {
            for (int k = 0; k < modes.size(); ++k) {
                const QString& mode = modes[(run + k) % modes.size()];
                // A fresh copy of the store for every start.
                QTemporaryDir support;
                QDir(support.path()).mkpath(QStringLiteral("release"));
                if (!QFile::copy(store, support.filePath(kStoreName)))
                    throw std::runtime_error("the store cannot be copied");
                QProcess one;
                one.start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--one"), mode, QStringLiteral("--support"), support.path(),
                           QStringLiteral("--span"), QString::number(spanMs)});
                if (!one.waitForFinished(-1) || one.exitCode() != 0)
                    throw std::runtime_error("a start failed: " + one.readAllStandardError().toStdString());
                const QString output = QString::fromUtf8(one.readAllStandardOutput());
                const qsizetype at = output.indexOf(QStringLiteral("RESULT "));
                if (at < 0)
                    throw std::runtime_error("a start gave no figures");
                const QStringList values = output.mid(at + 7).section('\n', 0, 0).split(' ');
                Figures& f = figures[mode];
                f.longestWait.push_back(values.value(0).toDouble());
                f.countsAt.push_back(values.value(1).toDouble());
                f.cpu.push_back(values.value(2).toDouble());
                f.rssAtFrame.push_back(values.value(3).toDouble() / 1024);
                f.rssAfter.push_back(values.value(4).toDouble() / 1024);
                f.peak.push_back(values.value(5).toDouble() / 1024);
            }
        }
        std::printf("store %s (%.0f MB), %d runs of each, %d ms after the first frame\n", qPrintable(store),
                    QFileInfo(store).size() / 1e6, runs, spanMs);
        for (const QString& mode : modes) {
            const Figures& f = figures[mode];
            std::printf("%-7s longest wait %7.1f ms (max %7.1f) | counts after %7.0f ms | cpu %7.0f ms | memory at "
                        "first frame %6.1f MB, after %6.1f MB (%+5.1f), peak %6.1f MB\n",
                        qPrintable(mode), median(f.longestWait),
                        *std::max_element(f.longestWait.begin(), f.longestWait.end()), median(f.countsAt),
                        median(f.cpu), median(f.rssAtFrame), median(f.rssAfter),
                        median(f.rssAfter) - median(f.rssAtFrame), median(f.peak));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}

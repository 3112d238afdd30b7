// Restoring hostile backup files: the time and the peak memory of a restore (the read before the question,
// then the import into an empty store) for shapes that a backup never has, each against a bare read of the
// same file's bytes (the floor: what reading it costs at all). One file per process, so that each peak is
// its own.
//
//   bench_hostile_backup_bench --make DIR       writes the files below into DIR (about 1.6 GB)
//   bench_hostile_backup_bench --read FILE      restores one, prints wall and CPU time and the peak memory
//   bench_hostile_backup_bench --all DIR        runs --read for every file of DIR in a process of its own
//   bench_hostile_backup_bench --stop FILE      asks a restore of FILE to stop after 300 ms, prints how long
//                                              it took to end (the wait of a quit)
//
// Files: a 50 MB envelope member that is an array of numbers; a 50 MB element of "tasks" that is an array;
// a first-version backup of 16 M empty objects (and one of the current version); 256 MB and 1 GiB of spaces between two
// envelope members; envelopes of 40k, 80k, 160k and 400k members (time linear in the member count); a plain backup of
// about 50 MB (the yardstick of a file as the app writes it).

#include "database/backup_reader.h"
#include "database/database_opener.h"
#include "database/store_core.h"
#include "domain/work_progress.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <thread>

namespace {

constexpr qint64 kMiB = 1024 * 1024;
const char kHead[] = R"({"version":"2.1.0","build":"1","appName":"TheBrambleworx",)";
const char kData[] = R"("data":{"taskLists":[{"id":"l","title":"L"}],"tasks":[],"seriess":[]}})";

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Writes a file in pieces: head, then `count` times `unit`, then tail.
void writeFile(const QString& path, const std::string& head, const std::string& unit, qint64 count,
               const std::string& tail)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(head.data(), qint64(head.size()));
    std::string piece;
    const qint64 perPiece = std::max<qint64>(1, kMiB / qint64(unit.size()));
    for (qint64 i = 0; i < perPiece; ++i)
        piece += unit;
    for (qint64 written = 0; written < count; written += perPiece) {
        const qint64 n = std::min(perPiece, count - written);
        file.write(piece.data(), n * qint64(unit.size()));
    }
    file.write(tail.data(), qint64(tail.size()));
}

// A run of spaces that makes the whole file `total` bytes.
void writeSpaces(const QString& path, qint64 total)
{
    const std::string head = R"({"version":"2.1.0",)";
    const std::string tail = std::string(R"("build":"1","appName":"TheBrambleworx",)") + kData;
    writeFile(path, head, " ", total - qint64(head.size() + tail.size()), tail);
}

void make(const QDir& dir)
{
    dir.mkpath(QStringLiteral("."));
    // Array members: "0," is two bytes.
    writeFile(dir.filePath(QStringLiteral("envelope_array_50mb.json")), std::string(kHead) + R"("extra":[)", "0,",
              25 * kMiB, std::string("0],") + kData);
    writeFile(dir.filePath(QStringLiteral("task_array_50mb.json")),
              std::string(kHead) + R"("data":{"taskLists":[{"id":"l"}],"seriess":[],"tasks":[[)", "0,", 25 * kMiB,
              "0]]}}");
    writeFile(dir.filePath(QStringLiteral("v1_empty_objects_16m.json")),
              R"({"version":"1.0.0","build":"1","appName":"TheBrambleworx","data":{"taskLists":[{"id":1}],"tasks":[)",
              "{},", 16 * 1000 * 1000, "{}]}}");
    writeFile(dir.filePath(QStringLiteral("v2_empty_objects_16m.json")),
              std::string(kHead) + R"("data":{"taskLists":[{"id":"l"}],"seriess":[],"tasks":[)", "{},",
              16 * 1000 * 1000, "{}]}}");
    writeSpaces(dir.filePath(QStringLiteral("spaces_256mb.json")), 256 * kMiB);
    writeSpaces(dir.filePath(QStringLiteral("spaces_1gib.json")), 1024 * kMiB);
    for (const int members : {40000, 80000, 160000, 400000}) {
        std::string text = R"({"version":"2.1.0","build":"1","appName":"TheBrambleworx")";
        for (int i = 0; i < members; ++i)
            text += ",\"m" + std::to_string(i) + "\":" + std::to_string(i);
        text += std::string(",") + kData;
        writeFile(dir.filePath(QStringLiteral("members_%1k.json").arg(members / 1000)), text, " ", 0, "");
    }
    // The yardstick: items as the app writes them.
    std::string items;
    for (int i = 0; i < 10000; ++i) {
        if (i)
            items += ',';
        items += R"({"modifiedAtUtc":1767225600000,"deleted":false,"dirty":true,"id":"task-)" + std::to_string(i)
                 + R"(","seriesId":null,"title":"Call the plumber about the kitchen sink )" + std::to_string(i)
                 + R"(","importance":3,"titleBold":true,"listId":"l","type":"task","timeToComplete":3600,)"
                 + R"("note":"A note of a few words, as most items have one, with a link https://example.org/)"
                 + std::to_string(i)
                 + R"(","deadlineUtc":1767225600000,"isAllDay":false,"dateTimeCompleted":null,"sortOrder":1000000000,)"
                 + R"("alertOffsets":"0,600"})";
    }
    const std::string plainHead =
        std::string(kHead) + R"("data":{"taskLists":[{"id":"l","title":"L","type":"todo"}],"seriess":[],"tasks":[)";
    // About 50 MB: the same items again and again (their ids repeat; the read does not mind).
    std::string unit = items + ",";
    writeFile(dir.filePath(QStringLiteral("plain_50mb.json")), plainHead, unit, 50 * kMiB / qint64(unit.size()),
              items + "]}}");
}

// Reads the backup and imports it into an empty store; what the import told.
QString restore(const QString& path, WorkProgress* progress = nullptr)
{
    const auto backup = readBackupFile(path, progress);
    QTemporaryDir dir;
    StoreCore core;
    core.open(dir.filePath(QStringLiteral("store.sqlite")));
    core.transaction([&] { createTables(core); });
    QStringList told;
    const bool ok = importParsedBackup(
        core, *backup, QStringLiteral("1"), [&](const QString& m) { told << m; }, QStringLiteral("2.1.0"), progress);
    return (ok ? QStringLiteral("restored ") : QStringLiteral("refused: ")) + told.join(QStringLiteral(" | "));
}

int readOne(const QString& path)
{
    QElapsedTimer bareTimer;
    bareTimer.start();
    const double bareCpu = cpuMs();
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        QByteArray piece(int(kMiB), Qt::Uninitialized);
        while (file.read(piece.data(), kMiB) > 0) {}
    }
    const double bareWall = double(bareTimer.nsecsElapsed()) / 1e6;
    const double bareCpuMs = cpuMs() - bareCpu;
    const double before = peakMiB();

    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuMs();
    QString outcome;
    try {
        outcome = restore(path).left(160);
    } catch (const std::exception& e) {
        outcome = QStringLiteral("refused: ") + QString::fromUtf8(e.what()).left(160);
    }
    const double wall = double(timer.nsecsElapsed()) / 1e6;
    std::printf(
        "%-28s %6.0f MB  restore wall %9.1f ms  cpu %9.1f ms  peak %7.1f MB (%.1f before) | bare wall %7.1f ms  "
        "cpu %7.1f ms | %s\n",
        qPrintable(QFileInfo(path).fileName()), double(QFileInfo(path).size()) / double(kMiB), wall, cpuMs() - cpu,
        peakMiB(), before, bareWall, bareCpuMs, qPrintable(outcome));
    std::fflush(stdout);
    return 0;
}

int stopOne(const QString& path)
{
    WorkProgress progress;
    std::string outcome = "restored to its end";
    std::thread reader([&] {
        try {
            restore(path, &progress);
        } catch (const WorkProgress::Stopped&) {
            outcome = "stopped";
        } catch (const std::exception& e) {
            outcome = std::string("refused: ") + e.what();
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QElapsedTimer timer;
    timer.start();
    progress.requestStop();
    reader.join();
    std::printf("%-28s stop asked after 300 ms (%.0f of %.0f MB read): ended %.1f ms later, %s\n",
                qPrintable(QFileInfo(path).fileName()), double(progress.done()) / double(kMiB),
                double(QFileInfo(path).size()) / double(kMiB), double(timer.nsecsElapsed()) / 1e6, outcome.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto argument = [&](const char* name) {
        const qsizetype at = args.indexOf(QString::fromLatin1(name));
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
    };
    try {
        if (const QString dir = argument("--make"); !dir.isEmpty()) {
            make(QDir(dir));
            return 0;
        }
        if (const QString file = argument("--read"); !file.isEmpty())
            return readOne(file);
        if (const QString file = argument("--stop"); !file.isEmpty())
            return stopOne(file);
        if (const QString dir = argument("--all"); !dir.isEmpty()) {
            for (const QString& name : QDir(dir).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
                QProcess child;
                child.setProcessChannelMode(QProcess::ForwardedChannels);
                child.start(app.applicationFilePath(), {QStringLiteral("--read"), QDir(dir).filePath(name)});
                child.waitForFinished(-1);
            }
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: %s --make DIR | --read FILE | --all DIR | --stop FILE\n", argv[0]);
    return 2;
}

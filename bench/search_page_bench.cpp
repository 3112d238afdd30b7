// Typing a search on a user's store (user_store.h: lists of every kind, notes, tombstones, repeat series with
// members and exception days; 100,000 items unless --items says otherwise), key by key as a user does, on the
// search page shown off screen. A thread of its own posts the keys to the field at a typist's pace (--pace
// milliseconds apart), as the window system would, whether the window's thread is free or not, and pings the
// window's thread every 2 ms. For each round it reports:
//   glyph    the keystroke until the field has painted the text typed so far (median and worst key)
//   results  the last keystroke until the result list has painted the matches of the whole query
//   wait     the window's thread's longest wait while typing, until the results (the latest ping's delay)
//   cpu      the process's CPU time over the round, and the window's thread's, beside the round's wall time
// One line per round, then the medians; with --json one JSON line of the medians only (for
// search_page_compare.py, which runs two builds' programs in interleaved pairs).
//
//   bench_search_page_bench [--items 100000] [--rounds 5] [--pace 120] [--query "item 59999"] [--json]

#include "bench/user_store.h"
#include "database/app_database.h"
#include "database/database_opener.h"
#include "database/store_core.h"
#include "database/store_queries.h"
#include "domain/local_time.h"
#include "domain/occurrence.h"
#include "domain/timezone_utils.h"
#include "operations/app_connection.h"
#include "presentation/search_page_rows.h"
#include "screens/search_page.h"
#include "services/app_state.h"
#include "services/settings/credential_store.h"
#include "services/settings/settings_manager.h"
#include "support/run_task.h"
#include "support/test_host.h"
#include "widgets/kit/app_theme.h"
#include "widgets/kit/virtual_list.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

double msBetween(SteadyClock::time_point from, SteadyClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double cpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A ping from the typist's thread: the window's thread notes how long it waited to be handled.
class PingEvent : public QEvent {
public:
    static QEvent::Type type()
    {
        static const auto t = QEvent::Type(QEvent::registerEventType());
        return t;
    }
    PingEvent()
        : QEvent(type())
        , sent(SteadyClock::now())
    {
    }
    SteadyClock::time_point sent;
};

// On the window's thread: the pings' delays, and the paints of the field and of the result list.
class Watcher : public QObject {
public:
    Watcher(SearchPage* page, std::vector<SearchPageRow> expected)
        : m_page(page)
        , m_expected(std::move(expected))
    {
    }

    void startRound(int keys)
    {
        glyphs.assign(std::size_t(keys), {});
        resultsPainted.reset();
        longestWait = 0;
        watching = true;
    }

    std::vector<std::optional<SteadyClock::time_point>> glyphs; // by number of letters typed
    std::optional<SteadyClock::time_point> resultsPainted;
    double longestWait = 0;
    bool watching = false;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == PingEvent::type()) {
            if (watching)
                longestWait =
                    std::max(longestWait, msBetween(static_cast<PingEvent*>(event)->sent, SteadyClock::now()));
            return true;
        }
        return QObject::event(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watching || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        const auto now = SteadyClock::now();
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == m_page->field()) {
            const int typed = int(m_page->field()->text().size());
            for (int k = 0; k < std::min(typed, int(glyphs.size())); ++k)
                if (!glyphs[std::size_t(k)])
                    glyphs[std::size_t(k)] = now;
        } else if (!resultsPainted && m_page->resultList()->isAncestorOf(widget) && showsExpected()) {
            resultsPainted = now;
        }
        return false;
    }

private:
    bool showsExpected() const
    {
        const SearchPageContent& content = m_page->content();
        return content.kind == SearchPageContent::Kind::results && content.rows == m_expected;
    }

    SearchPage* m_page;
    std::vector<SearchPageRow> m_expected;
};

struct Options {
    int items = 100000;
    int rounds = 5;
    int paceMs = 120;
    QString query = QStringLiteral("item 59999");
    bool json = false;
};

struct Round {
    double glyphMedian = 0;
    double glyphWorst = 0;
    double results = 0;
    double longestWait = 0;
    double wall = 0;
    double cpu = 0;
    double windowThreadCpu = 0;
};

void makeStore(const QString& path, int items)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    StoreCore core;
    core.open(path);
    core.execute("PRAGMA journal_mode = WAL");
    core.transaction([&] { createTables(core); });
    core.execute("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    UserStoreShape shape;
    shape.items = items;
    fillUserStore(core, shape);
    core.execute("PRAGMA wal_checkpoint(TRUNCATE)");
}

void waitUntil(const std::function<bool()>& done)
{
    if (!QTest::qWaitFor(done, 120000))
        qFatal("the search page did not settle");
}

Round typeOnce(SearchPage* page, Watcher& watcher, const Options& options)
{
    const std::vector<QChar> keys(options.query.begin(), options.query.end());
    watcher.startRound(int(keys.size()));
    std::vector<SteadyClock::time_point> posted(keys.size());
    std::atomic<bool> stop{false};
    QLineEdit* field = page->field();
    // A key event made first on the typist's thread would make the keyboard device there.
    [[maybe_unused]] const QKeyEvent madeHere(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);

    const double cpuBefore = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const double windowCpuBefore = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    const auto start = SteadyClock::now();
    std::thread typist([&] {
        auto nextPing = SteadyClock::now();
        auto nextKey = SteadyClock::now();
        std::size_t typed = 0;
        while (!stop.load()) {
            const auto now = SteadyClock::now();
            if (now >= nextPing) {
                QCoreApplication::postEvent(&watcher, new PingEvent);
                nextPing = now + std::chrono::milliseconds(2);
            }
            if (typed < keys.size() && now >= nextKey) {
                const QChar key = keys[typed];
                const int code = key.isLetter()  ? Qt::Key_A + (key.toUpper().unicode() - 'A')
                                 : key.isDigit() ? Qt::Key_0 + (key.unicode() - '0')
                                                 : Qt::Key_Space;
                posted[typed] = now;
                QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, code, Qt::NoModifier, QString(key)));
                QCoreApplication::postEvent(field,
                                            new QKeyEvent(QEvent::KeyRelease, code, Qt::NoModifier, QString(key)));
                ++typed;
                nextKey = now + std::chrono::milliseconds(options.paceMs);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    waitUntil([&] { return watcher.resultsPainted.has_value() && watcher.glyphs.back().has_value(); });
    const auto end = SteadyClock::now();
    const double windowCpu = cpuMs(CLOCK_THREAD_CPUTIME_ID) - windowCpuBefore;
    const double cpu = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
    stop = true;
    typist.join();
    watcher.watching = false;
    QCoreApplication::removePostedEvents(&watcher, PingEvent::type());

    Round round;
    std::vector<double> glyph;
    for (std::size_t k = 0; k < keys.size(); ++k)
        glyph.push_back(msBetween(posted[k], *watcher.glyphs[k]));
    round.glyphMedian = median(glyph);
    round.glyphWorst = *std::max_element(glyph.begin(), glyph.end());
    round.results = msBetween(posted.back(), *watcher.resultsPainted);
    round.longestWait = watcher.longestWait;
    round.wall = msBetween(start, end);
    round.cpu = cpu;
    round.windowThreadCpu = windowCpu;
    return round;
}

Options parse(const QStringList& args)
{
    Options options;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const QString next = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == QLatin1String("--items"))
            options.items = next.toInt(), ++i;
        else if (a == QLatin1String("--rounds"))
            options.rounds = next.toInt(), ++i;
        else if (a == QLatin1String("--pace"))
            options.paceMs = next.toInt(), ++i;
        else if (a == QLatin1String("--query"))
            options.query = next, ++i;
        else if (a == QLatin1String("--json"))
            options.json = true;
    }
    return options;
}

int run(const Options& options)
{
    TestHost host;
    QTemporaryDir dir;
    SettingsManager::reset();
    CredentialStore::reset();
    const QString support = dir.filePath(QStringLiteral("support"));
    auto database = std::make_unique<AppDatabase>(openAppConnection(support, QString()));
    makeStore(openAppConnection(support, QString()).databaseFilePath(), options.items);
    auto state = std::make_unique<AppState>(std::move(database));
    runTask(state->bootstrap());

    // What the page shows for the whole query, worked out apart.
    const DisplayWindow window = displayWindow();
    const std::vector<Occurrence> entries = allOccurrences(window.from, getAllSeriess(state->database().core()),
                                                           getAllTasks(state->database().core()), window.to);
    const SearchPageContent expected = searchPageContent(entries, std::nullopt, state->lists(), options.query);
    if (expected.kind != SearchPageContent::Kind::results)
        qFatal("the query finds nothing");

    SearchPage::setLastQuery(QString());
    auto page = std::make_unique<SearchPage>(state.get());
    page->resize(1000, 700);
    page->show();
    if (!QTest::qWaitForWindowExposed(page.get()))
        qFatal("the search page was not shown");
    waitUntil([&] { return page->isLoaded(); });
    page->activateWindow();
    page->field()->setFocus();
    Watcher watcher(page.get(), expected.rows);
    qApp->installEventFilter(&watcher);

    std::vector<Round> rounds;
    for (int r = 0; r < options.rounds; ++r) {
        page->field()->clear();
        waitUntil([&] { return page->content().kind == SearchPageContent::Kind::message; });
        QTest::qWait(300);
        const Round round = typeOnce(page.get(), watcher, options);
        rounds.push_back(round);
        if (!options.json)
            std::printf("round %d: glyph %.1f ms (worst %.1f)  results %.1f ms  wait %.1f ms  wall %.1f ms  cpu %.1f "
                        "ms (window's thread %.1f)\n",
                        r + 1, round.glyphMedian, round.glyphWorst, round.results, round.longestWait, round.wall,
                        round.cpu, round.windowThreadCpu);
    }
    qApp->removeEventFilter(&watcher);

    const auto of = [&](double Round::*member) {
        std::vector<double> values;
        for (const Round& round : rounds)
            values.push_back(round.*member);
        return median(values);
    };
    if (options.json)
        std::printf("{\"glyph\": %.2f, \"glyphWorst\": %.2f, \"results\": %.2f, \"wait\": %.2f, \"wall\": %.2f, "
                    "\"cpu\": %.2f, \"windowCpu\": %.2f, \"rows\": %d}\n",
                    of(&Round::glyphMedian), of(&Round::glyphWorst), of(&Round::results), of(&Round::longestWait),
                    of(&Round::wall), of(&Round::cpu), of(&Round::windowThreadCpu), int(expected.rows.size()));
    else
        std::printf("median of %d rounds, %d items, \"%s\" at %d ms a key: glyph %.1f ms (worst %.1f)  results "
                    "%.1f ms  wait %.1f ms  wall %.1f ms  cpu %.1f ms (window's thread %.1f)\n",
                    int(rounds.size()), options.items, qPrintable(options.query), options.paceMs,
                    of(&Round::glyphMedian), of(&Round::glyphWorst), of(&Round::results), of(&Round::longestWait),
                    of(&Round::wall), of(&Round::cpu), of(&Round::windowThreadCpu));
    std::fflush(stdout);

    page.reset();
    QCoreApplication::processEvents();
    state.reset();
    SettingsManager::reset();
    CredentialStore::reset();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyAppTheme(app);
    TimeZoneUtils::setAppZone(QTimeZone(QByteArray("America/New_York")));
    return run(parse(app.arguments()));
}

/*
 * Shared base for the service tests. SetUp fixes the clock, resets settings, records snack bars
 * and creates a "Work" list whose id the helpers use by default. The helpers insert series and
 * tasks directly through the core store, look rows up by id whether deleted or not, and take
 * whole-store snapshots so a test can compare states before and after an operation. TearDown
 * removes the global hooks and resets settings before the store fixture tears down.
 */
#pragma once

// A real temporary store behind the test host, "now" fixed at 10 March 2025, 12:00 in the app zone,
// item animations off, questions answered from a queue and snack bars recorded.

#include "support/queued_prompter.h"
#include "support/run_task.h"
#include "support/store_fixture.h"
#include "support/test_host.h"

#include "database/store_queries.h"
#include "domain/exception_days.h"
#include "domain/ids.h"
#include "domain/local_time.h"
#include "domain/occurrence.h"
#include "domain/series_template.h"
#include "services/seams/app_snack_bar.h"
#include "services/settings/settings_manager.h"

#include <set>
#include <utility>
#include <vector>

// A local wall-clock time of the app zone.
inline QDateTime localAt(int y, int mo, int d, int h = 0, int mi = 0)
{
    // Hours and minutes default to midnight, e.g. localAt(2025, 3, 12) is 00:00 on 12 March in the
    // app zone.
    return localDateTime(QDate(y, mo, d), QTime(h, mi));
}

struct SnackMessage {
    QString text;
    bool isError = false;
    int durationMs = 0;
    // Compared field by field, so a test can expect a whole message at once.
    bool operator==(const SnackMessage&) const = default;
};

inline void PrintTo(const SnackMessage& m, std::ostream* os)
{
    *os << '"' << m.text.toStdString() << '"' << (m.isError ? " (error)" : "") << ' ' << m.durationMs << "ms";
}

// Members are public so that the lambdas of case tables can use them.
class OperationsFixture : public StoreFixture {
public:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The clock is fixed before anything else is written in this SetUp.
        setNow(m_now);
        SettingsManager::reset();
        // Both animation settings are stored before ensureDefaults runs.
        m_host.settings().setStored(QStringLiteral("doneAnimation"), QStringLiteral("None"));
        m_host.settings().setStored(QStringLiteral("deletedAnimation"), QStringLiteral("None"));
        runTask(SettingsManager::ensureDefaults());
        // The hook captures this; TearDown removes it before the fixture is destroyed.
        AppSnackBar::install([this](const QString& text, bool isError, int durationMs) {
            m_snacks.push_back({text, isError, durationMs});
        });
        m_listId = runTask(db().insertTaskList(newList(QStringLiteral("Work"))));
    }
    void TearDown() override
    {
        // Global hooks are cleared before the store fixture tears down.
        AppSnackBar::install({});
        SettingsManager::reset();
        StoreFixture::TearDown();
    }

    // A daily series of appointments ("Standup", 09:00) from 8 March; `count` occurrences when given.
    QString addDailySeries(const QString& id, const QDateTime& anchor, std::optional<int> count = std::nullopt,
                           const QString& type = QStringLiteral("appointment"))
    {
        SeriesTemplate t;
        t.listId = m_listId;
        t.type = type;
        t.title = QStringLiteral("Standup");
        t.alertOffsets = QStringLiteral("600");
        const QString anchorText = anchor.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        RepeatSeriessCompanion s;
        s.id = id;
        // Worked example: count 3 with an anchor of 8 March 09:00 gives
        // {"frequency":"daily","duration":"count","count":3,"anchorLocal":"2025-03-08T09:00:00"};
        // without a count the duration is forever and there is no count field.
        s.repeatRule =
            count ? QStringLiteral(R"({"frequency":"daily","duration":"count","count":%1,"anchorLocal":"%2"})")
                        .arg(*count)
                        .arg(anchorText)
                  : QStringLiteral(R"({"frequency":"daily","duration":"forever","anchorLocal":"%1"})").arg(anchorText);
        // The series zone is fixed here, apart from whatever zone the host is set to.
        s.timeZone = QStringLiteral("America/New_York");
        s.deadlineTODMinutesLocal = 0;
        s.templateJson = t.encode();
        // Returns the id that core().insert reports for the new series.
        return core().insert(s);
    }

    Task addTask(const QString& title, std::optional<QDateTime> deadline = std::nullopt,
                 std::optional<QString> seriesId = std::nullopt)
    {
        TasksCompanion t = newTask(m_listId, title);
        t.deadlineUtc = deadline;
        t.seriesId = seriesId;
        const QString id = core().insert(t);
        // Read back so the caller gets the stored row with its column defaults; the dereference
        // relies on the insert having succeeded.
        return *anyTask(id);
    }

    // The generated occurrence of the series at that start, as a card holds it.
    Occurrence generated(const QString& seriesId, const QDateTime& start)
    {
        const RepeatSeries series = *anySeries(seriesId);
        for (const Occurrence& o : occurrencesForSeries(
                 localAt(2025, 1, 1), series, SeriesTemplate::decode(series.templateJson), localAt(2026, 1, 1))) {
            if (o.deadlineUtc && *o.deadlineUtc == start)
                return o;
        }
        // Records a failure but returns an empty occurrence so the test can go on.
        ADD_FAILURE() << "no occurrence at that start";
        return {};
    }

    // Matches by id only, so deleted rows are found too.
    std::optional<Task> anyTask(const QString& id) { return core().selectFirst<Task>("id = ?", {id}); }
    std::optional<RepeatSeries> anySeries(const QString& id)
    {
        return core().selectFirst<RepeatSeries>("id = ?", {id});
    }
    std::set<qint64> exceptionDays(const QString& seriesId)
    {
        // The series must exist; its exception list is decoded into a set of day numbers.
        return decodeExceptions(anySeries(seriesId)->repeatExceptionsJson);
    }
    // Takes the local calendar date first and then its day count, the same form that exceptionDays
    // returns.
    static qint64 dayOf(const QDateTime& t) { return epochDayFromLocalDate(localDateOf(t)); }
    std::pair<std::vector<Task>, std::vector<RepeatSeries>> snapshot()
    {
        // All rows, deleted ones included, sorted by id so that equal stores compare equal.
        return {core().select<Task>("1 ORDER BY id"), core().select<RepeatSeries>("1 ORDER BY id")};
    }
    std::vector<QString> buttonLabels(const PromptRequest& request) const
    {
        std::vector<QString> labels;
        for (const PromptButton& button : request.buttons)
            labels.push_back(button.label);
        return labels;
    }

    // A member initialiser, so the value is set when the fixture is constructed, before SetUp
    // passes it to setNow.
    const QDateTime m_now = localAt(2025, 3, 10, 12, 0);
    TestHost m_host;
    QueuedPrompter m_prompter;
    std::vector<SnackMessage> m_snacks;
    QString m_listId;
};

#include "services/sync/sync_service.h"

#include "database/app_database.h"
#include "services/net/auth_api_exception.h"
#include "services/net/http_exchange.h"
#include "services/net/http_session.h"
#include "services/settings/settings_manager.h"
#include "services/sync/sync_replies.h"
#include "services/sync/sync_wire.h"
#include "services/work/background_work.h"

#include <qcoro/qcorosignal.h>

#include <utility>

using json = nlohmann::ordered_json;

namespace {

const QString kUnreachable = QStringLiteral("Could not reach the server.");

// One run at a time; waiters go in when the current run ends.
class RunGate : public QObject {
    Q_OBJECT

public:
    QCoro::Task<void> enter()
    {
        while (m_busy)
            co_await qCoro(this, &RunGate::released);
        m_busy = true;
    }
    void leave()
    {
        m_busy = false;
        emit released();
    }

signals:
    void released();

private:
    bool m_busy = false;
};

RunGate& runGate()
{
    static RunGate gate;
    return gate;
}

struct GateLease {
    ~GateLease() { runGate().leave(); }
};

std::size_t g_largePullRows = SyncService::kLargePullRows;

// A reply is read on a thread of its own: a large one would hold the window.
QCoro::Task<json> send(HttpSession& network, QByteArray method, const QString& address, const QString& path,
                       const QString& token, std::optional<QByteArray> body)
{
    const HttpReply reply = co_await clientRequest(network, std::move(method), address, path, token, HttpHeaders(),
                                                   std::move(body), kUnreachable);
    const std::function<json(WorkProgress&)> read = [reply](WorkProgress&) { return readReplyObject(reply); };
    co_return co_await BackgroundWork::run(read);
}

QCoro::Task<PulledReply> pull(HttpSession& network, const QString& address, qint64 cursor, const QString& token)
{
    const HttpReply reply = co_await clientRequest(network, "GET", address,
                                                   QStringLiteral("/v1/sync/pull?since=") + QString::number(cursor),
                                                   token, HttpHeaders(), std::nullopt, kUnreachable);
    const std::function<PulledReply(WorkProgress&)> read = [reply](WorkProgress& progress) {
        return readPullReply(reply, &progress);
    };
    co_return co_await BackgroundWork::run(read);
}

// A large pull, or one from the start (whose clean-up goes through the whole store), is merged on a connection of
// its own, off the window's thread, by the same rules; the run holds the gate, so no restore meets it. Readers of
// the window's connection then read the store again.
QCoro::Task<PullApplied> applyPull(AppDatabase& database, std::shared_ptr<const PulledRows> rows, bool fullPull)
{
    if (!fullPull && rows->size() <= g_largePullRows)
        co_return co_await database.applyPull(std::move(rows), fullPull);
    StoreCore& core = database.core();
    const QString path = core.path();
    const std::chrono::milliseconds busyTimeout = core.busyTimeout();
    // The rows go with the work, and are freed there too: a hundred thousand of them take a while.
    std::function<std::pair<PullApplied, bool>(WorkProgress&)> apply = [path, busyTimeout, rows = std::move(rows),
                                                                        fullPull](WorkProgress& progress) mutable {
        StoreCore elsewhere;
        elsewhere.setBusyTimeout(busyTimeout);
        elsewhere.open(path);
        bool announced = false;
        QObject::connect(&elsewhere, &StoreCore::tablesChanged, [&announced] { announced = true; });
        PullApplied applied = ::applyPull(elsewhere, *rows, fullPull, &progress);
        rows.reset();
        return std::pair{applied, announced};
    };
    QCoro::Task<std::pair<PullApplied, bool>> applying = BackgroundWork::run(std::move(apply));
    const std::pair<PullApplied, bool> applied = co_await applying;
    // Told as the window's connection tells its own writes: rows marked unsent again alone ask for no run.
    if (applied.second)
        core.reportWrittenElsewhere();
    co_return applied.first;
}

template <class Row>
std::vector<Row> keepApplied(const std::vector<Row>& sent, const QSet<QString>& applied)
{
    std::vector<Row> kept;
    for (const Row& row : sent) {
        if (applied.contains(row.id))
            kept.push_back(row);
    }
    return kept;
}

QCoro::Task<SyncOutcome> run(AppDatabase& database, const QString& token)
{
    const QString address = co_await SettingsManager::getActiveServerUrl();
    HttpSession network;
    SyncOutcome outcome;

    // Taken before the push: the pull then lists every row the server kept of it.
    const qint64 cursor = co_await SettingsManager::getSyncCursor();
    const std::vector<TaskList> lists = co_await database.getDirtyTaskLists();
    const std::vector<Task> tasks = co_await database.getDirtyTasks();
    const std::vector<RepeatSeries> series = co_await database.getDirtySeries();
    if (!lists.empty() || !tasks.empty() || !series.empty()) {
        json body = json::object();
        body["taskLists"] = json::array();
        body["tasks"] = json::array();
        body["repeatSeries"] = json::array();
        for (const TaskList& row : lists)
            body["taskLists"].push_back(sync_wire::listToJson(row));
        for (const Task& row : tasks)
            body["tasks"].push_back(sync_wire::taskToJson(row));
        for (const RepeatSeries& row : series)
            body["repeatSeries"].push_back(sync_wire::seriesToJson(row));
        const std::string text = body.dump();
        const json reply = co_await send(network, "POST", address, QStringLiteral("/v1/sync/push"), token,
                                         QByteArray(text.data(), qsizetype(text.size())));

        std::vector<TaskList> keptLists = lists;
        std::vector<Task> keptTasks = tasks;
        std::vector<RepeatSeries> keptSeries = series;
        int rowLimit = 0;
        const json& applied = jsonMember(reply, "appliedIds");
        try {
            const json& limit = jsonMember(reply, "rowLimit");
            if (!limit.is_null()) {
                const std::optional<qint64> n = truncatedInteger(limit);
                if (!n || *n > std::numeric_limits<int>::max() || *n < std::numeric_limits<int>::min())
                    throw SyncWireError("\"rowLimit\" is not a number");
                rowLimit = int(*n);
            }
            if (applied.is_object()) {
                keptLists =
                    keepApplied(lists, sync_wire::idSet(jsonMember(applied, "taskLists"), "appliedIds.taskLists"));
                keptTasks = keepApplied(tasks, sync_wire::idSet(jsonMember(applied, "tasks"), "appliedIds.tasks"));
                keptSeries = keepApplied(
                    series, sync_wire::idSet(jsonMember(applied, "repeatSeries"), "appliedIds.repeatSeries"));
            }
        } catch (const SyncWireError& e) {
            throw unexpectedResponse(QString::fromStdString(e.what()));
        }
        outcome.limitReached = jsonMember(reply, "limitReached") == json(true);
        outcome.rowLimit = rowLimit;
        // Without the ids, the server may have kept only part of what it was sent: the rows stay unconfirmed
        // until a pull shows them kept.
        const PushConfirmation confirmation = applied.is_object() ? PushConfirmation::PerRow : PushConfirmation::Whole;
        co_await database.markPushed(keptLists, keptSeries, keptTasks, confirmation);
        outcome.pushed = int(keptLists.size() + keptTasks.size() + keptSeries.size());
    }

    PulledReply pulled = co_await pull(network, address, cursor, token);
    // The rows removed after a pull from the start must be known to be missing: the reply is whole only with
    // its cursor.
    const bool fullPull = cursor == 0 && pulled.cursor;
    outcome.pulledLists = int(pulled.rows.lists.size());
    outcome.pulledTasks = int(pulled.rows.tasks.size());
    outcome.pulledSeries = int(pulled.rows.series.size());
    auto rows = std::make_shared<const PulledRows>(std::move(pulled.rows));
    const PullApplied applied = co_await applyPull(database, std::move(rows), fullPull);
    outcome.overwritten = applied.overwritten;
    if (!pulled.cursor)
        throw unexpectedResponse(QStringLiteral("no cursor"));
    co_await SettingsManager::setSyncCursor(*pulled.cursor);
    co_return outcome;
}

} // namespace

QCoro::Task<SyncOutcome> SyncService::syncNow(AppDatabase& database)
{
    co_await runGate().enter();
    GateLease lease;
    co_return co_await syncNowExclusive(database);
}

QCoro::Task<SyncOutcome> SyncService::syncNowExclusive(AppDatabase& database)
{
    const std::optional<QString> token = co_await SettingsManager::getAuthToken();
    if (!token || token->isEmpty())
        throw AuthApiException(401, QStringLiteral("Not signed in"));
    std::exception_ptr signedOut;
    try {
        co_return co_await run(database, *token);
    } catch (const AuthApiException& e) {
        if (e.code() != 401)
            throw;
        signedOut = std::current_exception();
    }
    // Only the session this run started with is ended.
    if (co_await SettingsManager::getAuthToken() == token)
        co_await SettingsManager::clearAccount();
    signedOutByServer().increment();
    std::rethrow_exception(signedOut);
}

QCoro::Task<void> SyncService::syncInBackground(AppDatabase& database, OnResult onResult, OnError onError)
{
    std::optional<SyncOutcome> outcome;
    std::exception_ptr error;
    {
        // The session is looked at once this run's turn has come: a sign-out that held the gate has ended it.
        co_await runGate().enter();
        GateLease lease;
        try {
            if (!co_await SettingsManager::isLoggedIn())
                co_return;
            outcome = co_await syncNowExclusive(database);
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (outcome && onResult) {
        try {
            onResult(*outcome);
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (error && onError)
        onError(error);
}

QCoro::Task<void> SyncService::exclusively(std::function<QCoro::Task<void>()> work)
{
    co_await runGate().enter();
    GateLease lease;
    co_await work();
}

void SyncService::setLargePullRows(std::size_t rows)
{
    g_largePullRows = rows;
}

SignedOutCounter& SyncService::signedOutByServer()
{
    static SignedOutCounter counter;
    return counter;
}

#include "sync_service.moc"

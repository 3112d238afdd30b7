/*
 * Runs one sync against the server: it pushes the dirty task lists, tasks and series, marks the
 * ones the server applied as pushed, then pulls what changed since the stored cursor, merges it
 * and stores the new cursor. A single process-wide RunGate makes syncNow, syncInBackground and
 * exclusively take turns, and each holds it through a GateLease that frees it however the
 * coroutine ends. syncNowExclusive reads the token, and after a 401 it clears the account only if
 * the token has not changed, then bumps the signed-out counter and rethrows. parseReply turns
 * every reply into an object or an AuthApiException.
 */
#include "services/sync_service.h"

#include "database/app_database.h"
#include "engine/bounded_json.h"
#include "engine/utf8_text.h"
#include "services/auth_api_exception.h"
#include "services/http_exchange.h"
#include "services/settings_manager.h"
#include "services/sync_wire.h"

#include <QNetworkAccessManager>

#include <qcoro/qcorosignal.h>

using json = nlohmann::ordered_json;

namespace {

// Message for gateway statuses 502 to 504, also handed to clientRequest for every request.
const QString kUnreachable = QStringLiteral("Could not reach the server.");

// One run at a time; waiters go in when the current run ends.
class RunGate : public QObject {
    Q_OBJECT

public:
    // released wakes every waiter at once and they resume in turn: the first finds m_busy false
    // and takes the gate, while the rest find it set again and loop back to waiting.
    QCoro::Task<void> enter()
    {
        while (m_busy)
            co_await qCoro(this, &RunGate::released);
        m_busy = true;
    }
    void leave()
    {
        // Cleared before the signal so that a waiter resumed by it finds the gate free.
        m_busy = false;
        emit released();
    }

signals:
    void released();

private:
    bool m_busy = false;
};

// One gate for the process, created on first use and shared by syncNow, syncInBackground and
// exclusively.
RunGate& runGate()
{
    static RunGate gate;
    return gate;
}

// Frees the gate in its destructor, so the next caller gets in whether a run returns, returns
// early or throws; construct it only after enter() has completed, or it would free a gate it never
// took.
struct GateLease {
    ~GateLease() { runGate().leave(); }
};

// A 2xx reply with an empty body gives an empty object, and a 2xx body that is valid JSON but not
// an object also gives an empty object; invalid JSON throws unexpectedResponse with the parser's
// reason.
json parseReply(const HttpReply& reply)
{
    const QString text = reply.text();
    if (reply.status >= 200 && reply.status <= 299) {
        if (text.isEmpty())
            return json::object();
        QString why;
        const QByteArray utf8 = text.toUtf8();
        std::optional<json> parsed =
            engine::parseBoundedJson(std::string_view(utf8.constData(), size_t(utf8.size())), &why);
        if (!parsed)
            throw unexpectedResponse(QStringLiteral("not JSON, because ") + why);
        return parsed->is_object() ? std::move(*parsed) : json::object();
    }
    // Gateway errors count as an unreachable server, whatever the body holds.
    if (reply.status == 502 || reply.status == 503 || reply.status == 504)
        throw AuthApiException(reply.status, kUnreachable);
    // Other statuses prefer the server's "error" string; a body that is not JSON, not an object or
    // has no string "error" falls back to a message such as "Sync failed (500)".
    const QByteArray utf8 = text.toUtf8();
    const std::optional<json> parsed =
        engine::parseBoundedJson(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (parsed && parsed->is_object()) {
        auto error = parsed->find("error");
        if (error != parsed->end() && error->is_string())
            throw AuthApiException(reply.status, engine::utf8Text(error->get_ref<const std::string&>()));
    }
    throw AuthApiException(reply.status,
                           QStringLiteral("Sync failed (") + QString::number(reply.status) + QStringLiteral(")"));
}

// One request through clientRequest, with its reply parsed; any exception from either ends the
// run.
QCoro::Task<json> send(QNetworkAccessManager& network, QByteArray method, const QString& address, const QString& path,
                       const QString& token, std::optional<QByteArray> body)
{
    const HttpReply reply = co_await clientRequest(network, std::move(method), address, path, token, HttpHeaders(),
                                                   std::move(body), kUnreachable);
    co_return parseReply(reply);
}

// Keeps the sent rows, in sent order, whose id the server listed as applied; listed ids that were
// never sent are ignored. Sending a, b, c with applied {b, x} keeps only b.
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

// A missing or null array counts as empty; `held` says whether there was one.
template <class Changes, class Reader>
std::vector<Changes> readRows(const json& reply, const char* key, Reader read, bool& held)
{
    const json& rows = jsonMember(reply, key);
    std::vector<Changes> result;
    // An empty array sets held, while null or absent does not, so pulled.held lets applyPull tell
    // "none changed" from "not sent".
    held = !rows.is_null();
    if (!held)
        return result;
    if (!rows.is_array())
        throw SyncWireError(std::string("\"") + key + "\" is not an array");
    result.reserve(rows.size());
    // A single row that fails to read throws SyncWireError, which the caller turns into
    // unexpectedResponse, so the whole pull is rejected.
    for (const json& row : rows)
        result.push_back(read(row));
    return result;
}

// One push followed by one pull against the active server; the network manager lives for this run
// only, and any failed await ends the run before the cursor moves.
QCoro::Task<SyncOutcome> run(AppDatabase& database, const QString& token)
{
    const QString address = co_await SettingsManager::getActiveServerUrl();
    QNetworkAccessManager network;
    SyncOutcome outcome;

    // Taken before the push: the pull then lists every row the server kept of it.
    const qint64 cursor = co_await SettingsManager::getSyncCursor();
    // Only dirty rows are pushed; with none, the push request is skipped and the run goes straight
    // to the pull.
    const std::vector<TaskList> lists = co_await database.getDirtyTaskLists();
    const std::vector<Task> tasks = co_await database.getDirtyTasks();
    const std::vector<RepeatSeries> series = co_await database.getDirtySeries();
    if (!lists.empty() || !tasks.empty() || !series.empty()) {
        // All three arrays are always present, even when empty.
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

        // Every sent row is taken as kept unless the reply carries an appliedIds object, which
        // narrows the lists below.
        std::vector<TaskList> keptLists = lists;
        std::vector<Task> keptTasks = tasks;
        std::vector<RepeatSeries> keptSeries = series;
        // Stays 0 when the reply has no rowLimit.
        int rowLimit = 0;
        const json& applied = jsonMember(reply, "appliedIds");
        try {
            const json& limit = jsonMember(reply, "rowLimit");
            if (!limit.is_null()) {
                const std::optional<qint64> n = truncatedInteger(limit);
                // Values outside the int range are rejected rather than wrapped, so a rowLimit of
                // 3000000000 fails.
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
            // Malformed push replies surface as unexpectedResponse; markPushed is not reached, so
            // the rows stay dirty.
            throw unexpectedResponse(QString::fromStdString(e.what()));
        }
        // Only a literal true counts; a missing key, false or the string "true" all leave
        // limitReached false.
        outcome.limitReached = jsonMember(reply, "limitReached") == json(true);
        outcome.rowLimit = rowLimit;
        // Without the ids, the server may have kept only part of what it was sent: the rows stay unconfirmed
        // until a pull shows them kept.
        const PushConfirmation confirmation = applied.is_object() ? PushConfirmation::PerRow : PushConfirmation::Whole;
        // Argument order is lists, series, tasks, unlike the body's order of lists, tasks, series.
        co_await database.markPushed(keptLists, keptSeries, keptTasks, confirmation);
        // Counts only confirmed rows, so with appliedIds the unlisted ids are left out.
        outcome.pushed = int(keptLists.size() + keptTasks.size() + keptSeries.size());
    }

    // since= carries the cursor read before the push, and 0 asks for everything.
    const json reply = co_await send(
        network, "GET", address, QStringLiteral("/v1/sync/pull?since=") + QString::number(cursor), token, std::nullopt);
    PulledRows pulled;
    try {
        pulled.lists = readRows<TaskListsCompanion>(reply, "taskLists", sync_wire::listFromJson, pulled.held.lists);
        pulled.tasks = readRows<TasksCompanion>(reply, "tasks", sync_wire::taskFromJson, pulled.held.tasks);
        pulled.series =
            readRows<RepeatSeriessCompanion>(reply, "repeatSeries", sync_wire::seriesFromJson, pulled.held.series);
    } catch (const SyncWireError& e) {
        throw unexpectedResponse(QString::fromStdString(e.what()));
    }
    // A missing or unreadable cursor gives nullopt, which is only rejected after the merge below.
    const std::optional<qint64> next = truncatedInteger(jsonMember(reply, "cursor"));
    outcome.pulledLists = int(pulled.lists.size());
    outcome.pulledTasks = int(pulled.tasks.size());
    outcome.pulledSeries = int(pulled.series.size());
    // The rows removed after a pull from the start must be known to be missing: the reply is whole only with
    // its cursor.
    const bool fullPull = cursor == 0 && next;
    auto rows = std::make_shared<const PulledRows>(std::move(pulled));
    const PullApplied applied = co_await database.applyPull(std::move(rows), fullPull);
    outcome.overwritten = applied.overwritten;
    if (!next)
        throw unexpectedResponse(QStringLiteral("no cursor"));
    // The cursor is stored last, after the merge has succeeded; any earlier failure keeps the old
    // cursor, and the next run pulls the same range again.
    co_await SettingsManager::setSyncCursor(*next);
    co_return outcome;
}

} // namespace

// Waits its turn at the gate, then holds it for the whole run through the lease.
QCoro::Task<SyncOutcome> SyncService::syncNow(AppDatabase& database)
{
    co_await runGate().enter();
    GateLease lease;
    // Calls syncNowExclusive directly, because entering the gate again would wait on itself
    // forever.
    co_return co_await syncNowExclusive(database);
}

QCoro::Task<SyncOutcome> SyncService::syncNowExclusive(AppDatabase& database)
{
    const std::optional<QString> token = co_await SettingsManager::getAuthToken();
    // An absent token and an empty one both count as signed out, and no request is made.
    if (!token || token->isEmpty())
        throw AuthApiException(401, QStringLiteral("Not signed in"));
    // The exception is kept so the awaits below, which a catch handler cannot contain, run before
    // it is rethrown.
    std::exception_ptr signedOut;
    try {
        co_return co_await run(database, *token);
    } catch (const AuthApiException& e) {
        // Only a 401 goes on to sign out; other codes, and exception types other than
        // AuthApiException, pass through untouched.
        if (e.code() != 401)
            throw;
        signedOut = std::current_exception();
    }
    // Only the session this run started with is ended.
    if (co_await SettingsManager::getAuthToken() == token)
        co_await SettingsManager::clearAccount();
    // Counted whether or not the account was cleared, so listeners hear of every 401 from the
    // server.
    signedOutByServer().increment();
    std::rethrow_exception(signedOut);
}

// Every exception from the run or from onResult goes to onError instead of to the caller.
QCoro::Task<void> SyncService::syncInBackground(AppDatabase& database, OnResult onResult, OnError onError)
{
    std::optional<SyncOutcome> outcome;
    std::exception_ptr error;
    {
        // The session is looked at once this run's turn has come: a sign-out that held the gate has ended it.
        co_await runGate().enter();
        GateLease lease;
        try {
            // When signed out it returns quietly, and neither callback is called.
            if (!co_await SettingsManager::isLoggedIn())
                co_return;
            outcome = co_await syncNowExclusive(database);
        } catch (...) {
            error = std::current_exception();
        }
    }
    // The callbacks run after the lease's block has closed, so the gate is already free and a
    // callback can start another sync without deadlock.
    if (outcome && onResult) {
        try {
            onResult(*outcome);
        } catch (...) {
            // A throw from onResult goes to onError, even though the run itself succeeded.
            error = std::current_exception();
        }
    }
    if (error && onError)
        onError(error);
}

// Holds the gate until work's task ends, so work must not await syncNow, syncInBackground or
// exclusively, which would wait on this gate forever; inside it, use syncNowExclusive.
QCoro::Task<void> SyncService::exclusively(std::function<QCoro::Task<void>()> work)
{
    co_await runGate().enter();
    GateLease lease;
    co_await work();
}

// One counter for the process, created on first use.
SignedOutCounter& SyncService::signedOutByServer()
{
    static SignedOutCounter counter;
    return counter;
}

#include "sync_service.moc"

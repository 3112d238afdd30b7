#pragma once

// A sync and account server on 127.0.0.1 for tests: every endpoint the app's clients use, over an
// in-memory store, on its own thread. Requests are recorded as received. Switches make the next request
// (or every request to a path) fail in a chosen way.
//
//   LoopbackServer server;                        // listening on a free port
//   server.url();                                 // "http://127.0.0.1:<port>"
//   server.failNext(LoopbackServer::Fault::status(500, R"({"error":"boom"})"));
//   server.requests().back().target;              // "/v1/sync/pull?since=0"
//
// The server's own rules, as the clients expect them: a pull from 0 returns every row, tombstones
// included; since=c only rows changed later; the cursor only grows; a push always answers "appliedIds";
// a pushed row is kept unless the stored one is strictly later (it is still listed as applied); a pushed
// series' exception days are united with the stored ones; a push that would take the live rows beyond
// the row limit is refused with "limitReached"; unknown or revoked tokens get 401.

#include <nlohmann/json.hpp>

#include <QString>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

class LoopbackServer {
public:
    struct Fault {
        enum class Kind { Status, Hang, Redirect, CloseMidReply };
        Kind kind = Kind::Status;
        int code = 200;
        std::string body;
        std::string contentType = "application/json";

        // A reply with this status and body (JSON unless contentType says otherwise).
        static Fault status(int code, std::string body = {}, std::string contentType = "application/json")
        {
            return make(Kind::Status, code, std::move(body), std::move(contentType));
        }
        // No reply until the server stops.
        static Fault hang() { return make(Kind::Hang, 0); }
        // 302 to another address.
        static Fault redirect() { return make(Kind::Redirect, 302); }
        // Headers promise more body than is sent; the connection then closes.
        static Fault closeMidReply() { return make(Kind::CloseMidReply, 200); }

    private:
        static Fault make(Kind kind, int code, std::string body = {}, std::string contentType = "application/json")
        {
            Fault fault;
            fault.kind = kind;
            fault.code = code;
            fault.body = std::move(body);
            fault.contentType = std::move(contentType);
            return fault;
        }
    };

    struct RecordedRequest {
        std::string method;
        std::string target; // as sent, not percent-decoded
        std::vector<std::pair<std::string, std::string>> headers; // in the order received
        std::string body;
        std::optional<std::string> header(const std::string& name) const;
    };

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    QString url() const;
    int port() const { return m_port; }
    // Stops listening (later requests are refused) and releases hanging requests.
    void stop();

    // Switches: the next request, or every request whose path (without query) equals `path`.
    void failNext(Fault fault);
    void failPath(const std::string& path, Fault fault);
    void clearFaults();
    // Requests to `path` are recorded at once but answered only after release() (or stop()).
    void holdPath(const std::string& path);
    void release();
    // A server that loses part of each push: it keeps only the first `rows` rows of a push (all kinds
    // together) and answers without "appliedIds". Nothing for an honest server.
    void keepOnlyFirstPushedRows(std::optional<int> rows);
    // The same with the rows kept chosen by `keep` ("taskLists", "tasks" or "repeatSeries", and the row),
    // called on the server's thread for each row pushed in turn; an empty function for an honest server.
    using PushedRowFilter = std::function<bool(const std::string& kind, const nlohmann::ordered_json& row)>;
    void keepOnlyPushedRows(PushedRowFilter keep);

    std::vector<RecordedRequest> requests() const;
    void clearRequests();

    // Test hooks into the store.
    std::string signupCode(const std::string& email) const;
    void setRowLimit(std::optional<int> limit);
    // An account with one signed-in device; returns its token.
    std::string createAccount(const std::string& email, const std::string& password);
    // Every stored row of an account: {"taskLists": [...], "tasks": [...], "repeatSeries": [...]}.
    nlohmann::ordered_json rowsOf(const std::string& email) const;
    // Places a row as if another device had pushed it ("taskLists", "tasks" or "repeatSeries").
    void putRow(const std::string& email, const std::string& kind, nlohmann::ordered_json row);
    void revokeToken(const std::string& token);

private:
    struct Device {
        std::string id, name, platform, token, createdAt, lastSeenAt;
        bool revoked = false;
    };
    struct StoredRow {
        nlohmann::ordered_json row;
        long long seq = 0;
    };
    struct Account {
        std::string email, password, recoveryCode;
        std::vector<Device> devices;
        std::map<std::string, std::map<std::string, StoredRow>> rows; // kind -> id -> row
    };

    void route();
    bool applyFault(const httplib::Request& req, httplib::Response& res);
    Account* accountForToken(const httplib::Request& req, Device** device = nullptr);
    Device& addDevice(Account& account, const nlohmann::ordered_json& body);
    nlohmann::ordered_json sessionJson(const Account& account, const Device& device) const;
    int liveRows(const Account& account) const;
    void storeRow(Account& account, const std::string& kind, nlohmann::ordered_json row);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_stopping = false;
    std::optional<Fault> m_nextFault;
    std::map<std::string, Fault> m_pathFaults;
    std::set<std::string> m_heldPaths;
    bool m_holding = false;
    std::optional<int> m_keptPushRows;
    PushedRowFilter m_pushFilter;
    std::vector<RecordedRequest> m_requests;
    std::map<std::string, Account> m_accounts;
    std::map<std::string, std::string> m_signupCodes;
    std::optional<int> m_rowLimit;
    long long m_seq = 0;
    int m_nextId = 1;
};

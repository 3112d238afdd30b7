#include "support/loopback_server.h"

#include <httplib.h>

#include <set>

using json = nlohmann::ordered_json;

namespace {

// The three row kinds, in the order every push, pull and rowsOf lists them.
const char* const kKinds[] = {"taskLists", "tasks", "repeatSeries"};

void reply(httplib::Response& res, int status, const json& body)
{
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void error(httplib::Response& res, int status, const std::string& message)
{
    reply(res, status, json{{"error", message}});
}

// Returns nullopt for a body that is not valid JSON or not an object; parsing with exceptions off
// marks a failure as discarded instead of throwing.
std::optional<json> bodyOf(const httplib::Request& req)
{
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return std::nullopt;
    return body;
}

// A missing or non-string key reads as an empty string.
std::string text(const json& object, const char* key)
{
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Reads the series' exception days from a string field holding a JSON array; unparsable text, a
// non-array or non-number entries contribute nothing. Example: "[3,1,\"x\"]" gives {1, 3}.
std::set<long long> days(const json& row)
{
    std::set<long long> result;
    json parsed = json::parse(text(row, "repeatExceptionsJson"), nullptr, false);
    if (parsed.is_array()) {
        for (const json& day : parsed) {
            if (day.is_number())
                result.insert(day.get<long long>());
        }
    }
    return result;
}

} // namespace

// Header names match case-insensitively and the first match wins.
std::optional<std::string> LoopbackServer::RecordedRequest::header(const std::string& name) const
{
    for (const auto& [key, value] : headers) {
        if (QString::fromStdString(key).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

LoopbackServer::LoopbackServer()
    : m_server(std::make_unique<httplib::Server>())
{
    // A reply goes out at once: held back for the client's acknowledgement, each pull took 40 ms.
    m_server->set_tcp_nodelay(true);
    route();
    // Binding before listening fixes the port, so url() is known as soon as the constructor
    // returns.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("the loopback server found no free port");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Spinning until the server runs keeps a test's first request from being refused.
    while (!m_server->is_running())
        std::this_thread::yield();
}

LoopbackServer::~LoopbackServer()
{
    stop();
}

QString LoopbackServer::url() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(m_port);
}

void LoopbackServer::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so waiters, which check it under the same lock, see it when notified.
        m_stopping = true;
    }
    m_released.notify_all();
    // Waiters are woken first, so a hanging or held handler can return before the server's threads
    // are stopped and joined.
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

void LoopbackServer::failNext(Fault fault)
{
    std::lock_guard lock(m_mutex);
    // Replaces any pending one-shot fault.
    m_nextFault = std::move(fault);
}

void LoopbackServer::failPath(const std::string& path, Fault fault)
{
    std::lock_guard lock(m_mutex);
    m_pathFaults[path] = std::move(fault);
}

void LoopbackServer::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_nextFault.reset();
    m_pathFaults.clear();
}

void LoopbackServer::holdPath(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    m_heldPaths.insert(path);
    // m_holding is the flag held requests wait on; release() clears it for all held paths at once.
    m_holding = true;
}

void LoopbackServer::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_heldPaths.clear();
        m_holding = false;
    }
    m_released.notify_all();
}

void LoopbackServer::keepOnlyFirstPushedRows(std::optional<int> rows)
{
    std::lock_guard lock(m_mutex);
    m_keptPushRows = rows;
}

void LoopbackServer::keepOnlyPushedRows(PushedRowFilter keep)
{
    std::lock_guard lock(m_mutex);
    m_pushFilter = std::move(keep);
}

std::vector<LoopbackServer::RecordedRequest> LoopbackServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void LoopbackServer::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

// Empty when no code was requested for that email.
std::string LoopbackServer::signupCode(const std::string& email) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_signupCodes.find(email);
    return found == m_signupCodes.end() ? std::string() : found->second;
}

void LoopbackServer::setRowLimit(std::optional<int> limit)
{
    std::lock_guard lock(m_mutex);
    m_rowLimit = limit;
}

std::string LoopbackServer::createAccount(const std::string& email, const std::string& password)
{
    std::lock_guard lock(m_mutex);
    // Creates the account or reuses one with that email; either way its password and recovery code
    // are reset and a further device is added.
    Account& account = m_accounts[email];
    account.email = email;
    account.password = password;
    // m_nextId is one counter for codes, device ids and tokens, so each is distinct across the
    // server.
    account.recoveryCode = "recovery-" + std::to_string(m_nextId++);
    return addDevice(account, json{{"deviceName", "Test"}, {"platform", "macos"}}).token;
}

json LoopbackServer::rowsOf(const std::string& email) const
{
    std::lock_guard lock(m_mutex);
    json result = json::object();
    // All three kinds are present even for an unknown account, each as an empty array.
    for (const char* kind : kKinds)
        result[kind] = json::array();
    auto found = m_accounts.find(email);
    if (found == m_accounts.end())
        return result;
    for (const auto& [kind, rows] : found->second.rows) {
        for (const auto& [id, stored] : rows)
            result[kind].push_back(stored.row);
    }
    return result;
}

void LoopbackServer::putRow(const std::string& email, const std::string& kind, json row)
{
    std::lock_guard lock(m_mutex);
    storeRow(m_accounts[email], kind, std::move(row));
}

// Revokes every device holding that token, in any account.
void LoopbackServer::revokeToken(const std::string& token)
{
    std::lock_guard lock(m_mutex);
    for (auto& [email, account] : m_accounts) {
        for (Device& device : account.devices) {
            if (device.token == token)
                device.revoked = true;
        }
    }
}

// Runs before each handler and returns true when it has written the reply itself. The request is
// recorded first, so held and failed requests appear in requests() too.
bool LoopbackServer::applyFault(const httplib::Request& req, httplib::Response& res)
{
    std::unique_lock lock(m_mutex);
    RecordedRequest recorded{req.method, req.target, {}, req.body};
    for (const auto& [key, value] : req.headers) {
        // These names carry connection details the library puts among the headers; they differ per
        // connection and are left out.
        if (key != "REMOTE_ADDR" && key != "REMOTE_PORT" && key != "LOCAL_ADDR" && key != "LOCAL_PORT")
            recorded.headers.emplace_back(key, value);
    }
    m_requests.push_back(std::move(recorded));
    if (m_heldPaths.count(req.path))
        m_released.wait(lock, [this] { return !m_holding || m_stopping; });

    std::optional<Fault> fault;
    // A one-shot fault wins over a path fault and is used up; a path fault is copied and stays
    // until clearFaults.
    if (m_nextFault) {
        fault = std::move(m_nextFault);
        m_nextFault.reset();
    } else if (auto found = m_pathFaults.find(req.path); found != m_pathFaults.end()) {
        fault = found->second;
    }
    if (!fault)
        return false;
    switch (fault->kind) {
    case Fault::Kind::Status:
        res.status = fault->code;
        if (!fault->body.empty())
            res.set_content(fault->body, fault->contentType.c_str());
        return true;
    case Fault::Kind::Hang:
        // Blocks until stop(), then answers 503.
        m_released.wait(lock, [this] { return m_stopping; });
        res.status = 503;
        return true;
    case Fault::Kind::Redirect:
        res.status = 302;
        res.set_header("Location", "http://127.0.0.1:1/elsewhere");
        return true;
    case Fault::Kind::CloseMidReply:
        res.status = 200;
        // The declared length of 1000 exceeds the 10 bytes written; returning false ends the
        // provider, so the client gets a truncated body.
        res.set_content_provider(1000, "application/json", [](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset > 0)
                return false;
            sink.write("{\"cursor\":", 10);
            return false;
        });
        return true;
    }
    return false;
}

LoopbackServer::Account* LoopbackServer::accountForToken(const httplib::Request& req, Device** device)
{
    // Only "Bearer " followed by the token of a device not revoked counts; anything else,
    // including a missing header, gives nullptr, which every route answers with 401.
    const std::string auth = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    if (auth.rfind(prefix, 0) != 0)
        return nullptr;
    const std::string token = auth.substr(prefix.size());
    for (auto& [email, account] : m_accounts) {
        for (Device& d : account.devices) {
            if (d.token == token && !d.revoked) {
                if (device)
                    *device = &d;
                return &account;
            }
        }
    }
    return nullptr;
}

// The returned reference points into the account's device vector and stays valid only until that
// vector changes.
LoopbackServer::Device& LoopbackServer::addDevice(Account& account, const json& body)
{
    Device device;
    device.id = "dev-" + std::to_string(m_nextId++);
    device.name = text(body, "deviceName");
    device.platform = text(body, "platform");
    device.token = "token-" + std::to_string(m_nextId++) + "-" + account.email;
    device.createdAt = "2024-05-01T10:00:00Z";
    device.lastSeenAt = device.createdAt;
    account.devices.push_back(device);
    return account.devices.back();
}

json LoopbackServer::sessionJson(const Account& account, const Device& device) const
{
    return json{
        {"email", account.email}, {"deviceId", device.id}, {"token", device.token}, {"liveRows", liveRows(account)}};
}

// Counts rows whose "deleted" is not true across all kinds; a row without the field counts as
// live.
int LoopbackServer::liveRows(const Account& account) const
{
    int live = 0;
    for (const auto& [kind, rows] : account.rows) {
        for (const auto& [id, stored] : rows)
            live += stored.row.value("deleted", false) ? 0 : 1;
    }
    return live;
}

// A stored row with a strictly later modifiedAtUtc is kept and the pushed one dropped; on a tie or
// a later push the pushed row replaces it and takes a new sequence number. Series exception days
// are united first. Example: stored days [1,3] and pushed [2,3] become "[1,2,3]", since the set
// orders them.
void LoopbackServer::storeRow(Account& account, const std::string& kind, json row)
{
    const std::string id = text(row, "id");
    auto& rows = account.rows[kind];
    auto found = rows.find(id);
    if (found != rows.end()) {
        const json& stored = found->second.row;
        // A missing modifiedAtUtc counts as 0.
        if (stored.value("modifiedAtUtc", 0.0) > row.value("modifiedAtUtc", 0.0))
            return;
        if (kind == "repeatSeries") {
            std::set<long long> united = days(stored);
            for (long long day : days(row))
                united.insert(day);
            row["repeatExceptionsJson"] = json(united).dump();
        }
    }
    rows[id] = StoredRow{std::move(row), ++m_seq};
}

void LoopbackServer::route()
{
    httplib::Server& s = *m_server;
    // Replies go uncompressed: this library's brotli at its highest quality takes seconds for a large pull.
    s.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        // Removing Accept-Encoding before routing makes the library reply uncompressed; returning
        // Unhandled lets the normal routes run.
        const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Requests are recorded, and faults applied, once their body is read.
    const auto wrap = [this](auto handler) {
        return [this, handler](const httplib::Request& req, httplib::Response& res) {
            if (!applyFault(req, res))
                handler(req, res);
        };
    };

    s.Post("/v1/signup/code", wrap([this](const httplib::Request& req, httplib::Response& res) {
               std::lock_guard lock(m_mutex);
               const auto body = bodyOf(req);
               if (!body || text(*body, "email").empty())
                   return error(res, 400, "Email required");
               // Codes are 100000 plus the running counter, e.g. "100007" when m_nextId is 7; a
               // newer request for the same email replaces the code.
               m_signupCodes[text(*body, "email")] = std::to_string(100000 + m_nextId++);
               reply(res, 200, json{{"ok", true}});
           }));
    s.Post("/v1/signup", wrap([this](const httplib::Request& req, httplib::Response& res) {
               std::lock_guard lock(m_mutex);
               const auto body = bodyOf(req);
               if (!body)
                   return error(res, 400, "Bad request");
               const std::string email = text(*body, "email");
               auto code = m_signupCodes.find(email);
               // An email with no requested code also fails here.
               if (code == m_signupCodes.end() || code->second != text(*body, "code"))
                   return error(res, 400, "Invalid code");
               if (m_accounts.count(email))
                   return error(res, 409, "Account exists");
               Account& account = m_accounts[email];
               account.email = email;
               account.password = text(*body, "password");
               account.recoveryCode = "recovery-" + std::to_string(m_nextId++);
               json session = sessionJson(account, addDevice(account, *body));
               session["recoveryCode"] = account.recoveryCode;
               reply(res, 200, session);
           }));
    s.Post("/v1/login", wrap([this](const httplib::Request& req, httplib::Response& res) {
               std::lock_guard lock(m_mutex);
               const auto body = bodyOf(req);
               // Without a parsable body the lookup is skipped, so the check below fails on found
               // before it would read *body.
               auto found = body ? m_accounts.find(text(*body, "email")) : m_accounts.end();
               if (found == m_accounts.end() || found->second.password != text(*body, "password"))
                   return error(res, 401, "Wrong email or password");
               reply(res, 200, sessionJson(found->second, addDevice(found->second, *body)));
           }));
    s.Post("/v1/logout", wrap([this](const httplib::Request& req, httplib::Response& res) {
               std::lock_guard lock(m_mutex);
               Device* device = nullptr;
               // The token's own device is the one revoked, so later requests with it get 401.
               if (!accountForToken(req, &device))
                   return error(res, 401, "Signed out");
               device->revoked = true;
               reply(res, 200, json::object());
           }));
    s.Post("/v1/reset-password", wrap([this](const httplib::Request& req, httplib::Response& res) {
               std::lock_guard lock(m_mutex);
               const auto body = bodyOf(req);
               auto found = body ? m_accounts.find(text(*body, "email")) : m_accounts.end();
               // Each successful reset issues a fresh recovery code, so the old one stops working.
               if (found == m_accounts.end() || found->second.recoveryCode != text(*body, "recoveryCode"))
                   return error(res, 400, "Invalid recovery code");
               found->second.password = text(*body, "newPassword");
               found->second.recoveryCode = "recovery-" + std::to_string(m_nextId++);
               reply(res, 200, json{{"recoveryCode", found->second.recoveryCode}});
           }));
    s.Post("/v1/account/delete", wrap([this](const httplib::Request& req, httplib::Response& res) {
               std::lock_guard lock(m_mutex);
               Account* account = accountForToken(req);
               if (!account)
                   return error(res, 401, "Signed out");
               const auto body = bodyOf(req);
               if (!body || text(*body, "password") != account->password)
                   return error(res, 403, "Wrong password");
               m_accounts.erase(account->email);
               reply(res, 200, json::object());
           }));
    s.Get("/v1/devices", wrap([this](const httplib::Request& req, httplib::Response& res) {
              std::lock_guard lock(m_mutex);
              Device* current = nullptr;
              Account* account = accountForToken(req, &current);
              if (!account)
                  return error(res, 401, "Signed out");
              json devices = json::array();
              for (const Device& d : account->devices) {
                  devices.push_back(json{{"id", d.id},
                                         {"name", d.name},
                                         {"platform", d.platform},
                                         {"createdAt", d.createdAt},
                                         {"lastSeenAt", d.lastSeenAt},
                                         {"revoked", d.revoked},
                                         {"current", &d == current}});
              }
              reply(res, 200, json{{"devices", devices}});
          }));
    // Shared by delete and revoke: revoke keeps the device listed with revoked set, delete removes
    // it; the erase is followed at once by a return, so the invalidated iterator is not used.
    auto deviceRoute = [this](const httplib::Request& req, httplib::Response& res, bool revoke) {
        std::lock_guard lock(m_mutex);
        Account* account = accountForToken(req);
        if (!account)
            return error(res, 401, "Signed out");
        // The id is the path's first regex capture.
        const std::string id = req.matches[1];
        for (auto it = account->devices.begin(); it != account->devices.end(); ++it) {
            if (it->id == id) {
                if (revoke)
                    it->revoked = true;
                else
                    account->devices.erase(it);
                return reply(res, 200, json::object());
            }
        }
        error(res, 404, "No such device");
    };
    s.Delete(R"(/v1/devices/(.+))", wrap([deviceRoute](const httplib::Request& req, httplib::Response& res) {
                 deviceRoute(req, res, false);
             }));
    s.Post(R"(/v1/devices/(.+)/revoke)",
           wrap([deviceRoute](const httplib::Request& req, httplib::Response& res) { deviceRoute(req, res, true); }));

    s.Post("/v1/sync/push", wrap([this](const httplib::Request& req, httplib::Response& res) {
               std::lock_guard lock(m_mutex);
               Account* account = accountForToken(req);
               if (!account)
                   return error(res, 401, "Signed out");
               const auto body = bodyOf(req);
               if (!body)
                   return error(res, 400, "Bad push");
               json applied = json::object();
               for (const char* kind : kKinds)
                   applied[kind] = json::array();
               // Only new rows that are not tombstones count; a row already stored adds nothing,
               // whatever its deleted flag. Example: limit 5, 4 live rows, and a push of two new
               // rows gives 6 > 5, which is refused with empty appliedIds and nothing stored.
               if (m_rowLimit) {
                   int added = 0;
                   for (const char* kind : kKinds) {
                       for (const json& row : body->value(kind, json::array())) {
                           const auto& rows = account->rows[kind];
                           const bool known = rows.count(text(row, "id")) > 0;
                           if (!known && !row.value("deleted", false))
                               ++added;
                       }
                   }
                   if (liveRows(*account) + added > *m_rowLimit)
                       return reply(res, 200,
                                    json{{"limitReached", true}, {"rowLimit", *m_rowLimit}, {"appliedIds", applied}});
               }
               int kept = 0;
               for (const char* kind : kKinds) {
                   for (const json& row : body->value(kind, json::array())) {
                       // kept counts rows across all kinds, before the filter, and break leaves
                       // only the current kind's loop. Example: a limit of 2 with three tasks and
                       // one series stores two tasks; kept is then 3, so the series loop breaks at
                       // once.
                       if (m_keptPushRows && kept++ >= *m_keptPushRows)
                           break;
                       if (m_pushFilter && !m_pushFilter(kind, row))
                           continue;
                       // Rows that storeRow drops for being older are still listed as applied.
                       storeRow(*account, kind, row);
                       applied[kind].push_back(text(row, "id"));
                   }
               }
               // A lossy server leaves out appliedIds altogether.
               if (m_keptPushRows || m_pushFilter)
                   return reply(res, 200, json{{"limitReached", false}});
               reply(res, 200, json{{"limitReached", false}, {"appliedIds", applied}});
           }));
    s.Get("/v1/sync/pull", wrap([this](const httplib::Request& req, httplib::Response& res) {
              std::lock_guard lock(m_mutex);
              Account* account = accountForToken(req);
              if (!account)
                  return error(res, 401, "Signed out");
              // Without since the pull starts from 0 and returns every row, tombstones included.
              const long long since = std::stoll(req.has_param("since") ? req.get_param_value("since") : "0");
              json answer = json::object();
              for (const char* kind : kKinds) {
                  answer[kind] = json::array();
                  for (const auto& [id, stored] : account->rows[kind]) {
                      if (stored.seq > since)
                          answer[kind].push_back(stored.row);
                  }
              }
              // The cursor is the server-wide sequence, shared by all accounts, so it may exceed
              // every seq in this account's rows. Example: with rows at seq 1, 2 and 3, since=2
              // returns only the row at 3, with cursor 3.
              answer["cursor"] = m_seq;
              reply(res, 200, answer);
          }));
}

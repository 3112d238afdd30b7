/*
 * Host-side fakes of the native services, each registering its methods with addMethod. Every
 * incoming call passes through FakeService::handle, which records it and either answers a scripted
 * failure or lets NativeService::handle dispatch it to the registered method. The handlers check
 * their arguments with textArg and numberArg and answer "bad-args" on a mismatch. Each handler
 * keeps its results in the fake's own fields, which tests read back through accessors.
 * FakeNotifications works the other way round and sends through the host endpoint it was given.
 */
#include "fake_services.h"

#include "engine/channels.h"

#include <QUrl>

using engine::MethodCall;
using engine::Reply;
using engine::Responder;
using engine::Value;
using engine::ValueMap;

namespace {

// Answers nullopt when the key is absent or its value is not text; empty text still counts as
// present.
std::optional<QString> textArg(const Value& args, QStringView key)
{
    const Value v = args[key];
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

// Numbers may come as ints or doubles; anything else is missing.
std::optional<double> numberArg(const Value& args, QStringView key)
{
    const Value v = args[key];
    if (!v.isInt() && !v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

// The types the real settings store keeps: bool, int, double, text or list of texts.
bool isStorableSetting(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Bool:
    case Value::Type::Int:
    case Value::Type::Double:
    case Value::Type::String:
        return true;
    // A list qualifies only if every item is text; an empty list qualifies, since nothing in it is
    // refused.
    case Value::Type::List:
        for (const Value& item : value.toList()) {
            if (!item.isString())
                return false;
        }
        return true;
    // Every other value type is refused.
    default:
        return false;
    }
}

Value rectValue(const QRectF& r)
{
    // QRectF's right() and bottom() are left plus width and top plus height, so a frame set as
    // (40, 30, 640, 530) reads back with the same edges.
    return ValueMap{{QStringLiteral("left"), r.left()},
                    {QStringLiteral("top"), r.top()},
                    {QStringLiteral("right"), r.right()},
                    {QStringLiteral("bottom"), r.bottom()}};
}

} // namespace

void FakeService::handle(const MethodCall& call, Responder respond)
{
    // Recorded before the failure check, so calls answered with a scripted error still show in
    // calls() and callCount().
    m_calls.append(call);
    if (m_failure) {
        // Copied before reset() destroys the stored failure; a one-shot failure is cleared so that
        // the call after it reaches its handler.
        const Failure failure = *m_failure;
        if (!failure.sticky)
            m_failure.reset();
        respond(Reply::error(failure.code, failure.message));
        return;
    }
    // Dispatches to the handler that was registered for the call's method name.
    NativeService::handle(call, std::move(respond));
}

int FakeService::callCount(const QString& method) const
{
    int n = 0;
    // Matches on the exact method name and counts failed and malformed calls too.
    for (const MethodCall& call : m_calls)
        n += call.method == method ? 1 : 0;
    return n;
}

void FakeService::failNextCall(QString code, QString message)
{
    // Replaces any earlier scripted failure, sticky or not; an empty message becomes "scripted
    // failure".
    m_failure =
        Failure{std::move(code), message.isEmpty() ? QStringLiteral("scripted failure") : std::move(message), false};
}

void FakeService::failEveryCall(QString code, QString message)
{
    // Same as failNextCall, except that sticky keeps the failure after it is answered.
    m_failure =
        Failure{std::move(code), message.isEmpty() ? QStringLiteral("scripted failure") : std::move(message), true};
}

void FakeService::stopFailing()
{
    // Clears either kind of scripted failure.
    m_failure.reset();
}

void FakeService::badArgs(const Responder& respond, const QString& what)
{
    respond(Reply::error(QStringLiteral("bad-args"), what));
}

// --- settings ---

FakeSettingsStore::FakeSettingsStore()
{
    addMethod(QStringLiteral("get"), [this](const Value& args, Responder respond) {
        // Keys that are not text, and keys that are not stored, are skipped rather than refused,
        // so the answer holds only the keys found.
        const Value keys = args[u"keys"];
        if (!keys.isList())
            return badArgs(respond, QStringLiteral("get needs a list of keys"));
        ValueMap found;
        for (const Value& key : keys.toList()) {
            if (const Value* value = key.isString() ? m_values.find(key.toString()) : nullptr)
                found.insert(key.toString(), *value);
        }
        // Counts the values handed over: asking for three keys of which two are stored adds 2.
        m_handedOver += int(found.size());
        respond(Reply::success(std::move(found)));
    });
    addMethod(QStringLiteral("getAll"), [this](const Value&, Responder respond) {
        m_handedOver += int(m_values.size());
        respond(Reply::success(m_values));
    });
    addMethod(QStringLiteral("set"), [this](const Value& args, Responder respond) {
        const auto key = textArg(args, u"key");
        const Value value = args[u"value"];
        // A missing key, a key that is not text and an empty key are all refused.
        if (!key || key->isEmpty())
            return badArgs(respond, QStringLiteral("set needs a text key"));
        if (!isStorableSetting(value))
            return badArgs(respond, QStringLiteral("set: unsupported value type for ") + *key);
        // Checked only for text values and only after the type check; with a limit of 10, an
        // 11-character text is refused, nothing is stored and no write is counted.
        if (m_longestText && value.isString() && value.toString().size() > *m_longestText)
            return respond(Reply::error(QStringLiteral("too-large"), QStringLiteral("Settings not saved: too large.")));
        // Only a write that passed every check is counted.
        ++m_writes;
        m_values.insert(*key, value);
        respond(Reply::success());
    });
    addMethod(QStringLiteral("remove"), [this](const Value& args, Responder respond) {
        const auto key = textArg(args, u"key");
        if (!key)
            return badArgs(respond, QStringLiteral("remove needs a text key"));
        // Counted even when the key was not stored; the removal is then a no-op.
        ++m_writes;
        removeStored(*key);
        respond(Reply::success());
    });
    addMethod(QStringLiteral("flush"), [this](const Value&, Responder respond) {
        // Only counted, because there is nothing pending to write.
        ++m_flushes;
        respond(Reply::success());
    });
    addMethod(QStringLiteral("brokenFile"),
              [this](const Value&, Responder respond) { respond(Reply::success(m_brokenFile)); });
}

// Pre-seeding: stores without counting a write.
void FakeSettingsStore::setStored(const QString& key, Value value)
{
    m_values.insert(key, std::move(value));
}

Value FakeSettingsStore::stored(const QString& key) const
{
    return m_values.value(key);
}

bool FakeSettingsStore::contains(const QString& key) const
{
    return m_values.contains(key);
}

void FakeSettingsStore::removeStored(const QString& key)
{
    // Rebuilds the map without the key, keeping the other entries in their order; an absent key
    // leaves the map as it was.
    ValueMap kept;
    for (const auto& [k, v] : m_values.entries()) {
        if (k != key)
            kept.insert(k, v);
    }
    m_values = std::move(kept);
}

QStringList FakeSettingsStore::keys() const
{
    QStringList result;
    for (const auto& entry : m_values.entries())
        result << entry.first;
    return result;
}

// --- window ---

FakeWindow::FakeWindow()
{
    addMethod(QStringLiteral("setTitle"), [this](const Value& args, Responder respond) {
        const auto title = textArg(args, u"title");
        if (!title)
            return badArgs(respond, QStringLiteral("setTitle needs a title"));
        // Every title is kept, so title() is the most recent and titles() the history.
        m_titles << *title;
        respond(Reply::success());
    });
    addMethod(QStringLiteral("setMinimumSize"), [this](const Value& args, Responder respond) {
        const auto width = numberArg(args, u"width");
        const auto height = numberArg(args, u"height");
        if (!width || !height)
            return badArgs(respond, QStringLiteral("setMinimumSize needs a width and a height"));
        // Recorded only; the scripted frame is not held to this minimum.
        m_minimumSizes << QSizeF(*width, *height);
        respond(Reply::success());
    });
    addMethod(QStringLiteral("getFrame"), [this](const Value&, Responder respond) {
        // The screen is answered as null when the test has set it to unknown.
        respond(Reply::success(ValueMap{{QStringLiteral("frame"), rectValue(m_frame)},
                                        {QStringLiteral("screen"), m_screen ? rectValue(*m_screen) : Value()}}));
    });
    addMethod(QStringLiteral("setFrame"), [this](const Value& args, Responder respond) {
        const auto left = numberArg(args, u"left");
        const auto top = numberArg(args, u"top");
        const auto right = numberArg(args, u"right");
        const auto bottom = numberArg(args, u"bottom");
        if (!left || !top || !right || !bottom)
            return badArgs(respond, QStringLiteral("setFrame needs left, top, right and bottom"));
        // Built from the two corners, so right and bottom read back exactly as given; every frame
        // set is also appended to the history.
        m_frame = QRectF(QPointF(*left, *top), QPointF(*right, *bottom));
        m_framesSet << m_frame;
        respond(Reply::success());
    });
}

// --- URL opener ---

FakeUrlOpener::FakeUrlOpener()
{
    addMethod(QStringLiteral("openUrl"), [this](const Value& args, Responder respond) {
        const auto text = textArg(args, u"url");
        if (!text)
            return badArgs(respond, QStringLiteral("openUrl needs a url"));
        const QUrl url(*text, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            m_refused << *text;
            respond(Reply::error(QStringLiteral("refused"),
                                 QStringLiteral("Only http and https links are opened: ") + *text));
            return;
        }
        m_opened << *text;
        // An opened link is answered with true.
        respond(Reply::success(true));
    });
}

// --- time zone, app info ---

FakeTimeZone::FakeTimeZone()
{
    // Answers the scripted name as it is; this method can fail only through the scripted failures.
    addMethod(QStringLiteral("getLocalTimezone"),
              [this](const Value&, Responder respond) { respond(Reply::success(m_name)); });
}

FakeAppInfo::FakeAppInfo()
{
    addMethod(QStringLiteral("getVersion"), [this](const Value&, Responder respond) {
        respond(Reply::success(
            ValueMap{{QStringLiteral("version"), m_version}, {QStringLiteral("buildNumber"), m_buildNumber}}));
    });
}

void FakeAppInfo::setVersion(QString version, QString buildNumber)
{
    m_version = std::move(version);
    m_buildNumber = std::move(buildNumber);
}

// --- credentials ---

FakeCredentials::FakeCredentials()
{
    // Shared by the three methods below, which check for the keyring before checking their
    // arguments, so a malformed call without a keyring gets "no-keyring", not "bad-args".
    const auto noKeyring = [](const Responder& respond) {
        respond(Reply::error(QStringLiteral("no-keyring"), QStringLiteral("No keyring answered.")));
    };
    addMethod(QStringLiteral("read"), [this, noKeyring](const Value& args, Responder respond) {
        if (!m_available)
            return noKeyring(respond);
        const auto name = textArg(args, u"name");
        if (!name)
            return badArgs(respond, QStringLiteral("read needs a name"));
        const auto secret = stored(*name);
        // An unknown name is a success with a null value, not an error.
        respond(Reply::success(secret ? Value(*secret) : Value()));
    });
    addMethod(QStringLiteral("write"), [this, noKeyring](const Value& args, Responder respond) {
        if (!m_available)
            return noKeyring(respond);
        const auto name = textArg(args, u"name");
        const auto value = textArg(args, u"value");
        if (!name || !value)
            return badArgs(respond, QStringLiteral("write needs a name and a text value"));
        // Writing an existing name replaces its secret.
        m_secrets.insert(*name, *value);
        respond(Reply::success());
    });
    addMethod(QStringLiteral("remove"), [this, noKeyring](const Value& args, Responder respond) {
        if (!m_available)
            return noKeyring(respond);
        const auto name = textArg(args, u"name");
        if (!name)
            return badArgs(respond, QStringLiteral("remove needs a name"));
        // Removing an unknown name also succeeds.
        m_secrets.remove(*name);
        respond(Reply::success());
    });
}

std::optional<QString> FakeCredentials::stored(const QString& name) const
{
    const auto it = m_secrets.constFind(name);
    // Distinguishes an absent name (nullopt) from a stored empty secret (empty text).
    if (it == m_secrets.constEnd())
        return std::nullopt;
    return *it;
}

// --- notifications ---

FakeNotifications::FakeNotifications(engine::ChannelEndpoint* hostEndpoint)
    : m_host(hostEndpoint)
{
    // Both methods always answer true.
    addMethod(QStringLiteral("initialize"), [](const Value&, Responder respond) { respond(Reply::success(true)); });
    addMethod(QStringLiteral("requestPermissions"),
              [](const Value&, Responder respond) { respond(Reply::success(true)); });
}

void FakeNotifications::tap(const Value& payload)
{
    // The payload is wrapped as {payload} and sent on the notifications channel from the host
    // endpoint given to the constructor.
    m_host->notify(engine::channels::Notifications,
                   MethodCall{QStringLiteral("notificationTapped"), ValueMap{{QStringLiteral("payload"), payload}}});
}

// --- audio, file panels ---

FakeAudio::FakeAudio()
{
    addMethod(QStringLiteral("play"), [this](const Value& args, Responder respond) {
        const auto path = textArg(args, u"path");
        if (!path)
            return badArgs(respond, QStringLiteral("play needs a path"));
        // Records the path without checking that the file exists.
        m_played << *path;
        respond(Reply::success());
    });
    addMethod(QStringLiteral("stop"), [this](const Value&, Responder respond) {
        // Counts every stop call, whether or not anything was playing.
        ++m_stops;
        respond(Reply::success());
    });
}

FakeFilePanels::FakeFilePanels()
{
    // One lambda serves both panels, so they share the queue: after queueAnswer("a") and
    // queueCancel(), an openFile gets "a", a saveFile gets null, and every later call gets null.
    const auto answer = [this](const Value&, Responder respond) {
        Value path;
        if (!m_answers.empty()) {
            path = m_answers.front();
            m_answers.pop_front();
        }
        respond(Reply::success(path));
    };
    addMethod(QStringLiteral("openFile"), answer);
    addMethod(QStringLiteral("saveFile"), answer);
}

// --- lifecycle ---

FakeLifecycle::FakeLifecycle()
{
    addMethod(QStringLiteral("startupFailed"), [this](const Value& args, Responder respond) {
        // The message is recorded as its text form, without any check of its type.
        m_failures << args[u"message"].toString();
        respond(Reply::success());
    });
    // Only answered; quitCount() counts these calls from the call record.
    addMethod(QStringLiteral("quit"), [](const Value&, Responder respond) { respond(Reply::success()); });
}

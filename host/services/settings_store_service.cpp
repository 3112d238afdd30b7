#include "settings_store_service.h"

#include "engine/utf8_text.h"
#include "engine/whole_file_writer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

using json = nlohmann::ordered_json;

namespace {

const QString kFileName = QStringLiteral("settings.json");
const QString kNotSaved = QStringLiteral("Settings not saved. ");

QString errorText(const char* what)
{
    return QString::fromUtf8(what);
}

// The file's text; throws json::exception for a value it cannot hold.
std::string fileText(const json& document)
{
    return document.dump(2) + "\n";
}

// Counts what the serializer writes instead of keeping it.
class ByteCounter : public nlohmann::detail::output_adapter_protocol<char> {
public:
    void write_character(char) override { ++m_count; }
    void write_characters(const char*, std::size_t length) override { m_count += qint64(length); }
    qint64 count() const { return m_count; }

private:
    qint64 m_count = 0;
};

// The bytes one entry takes in fileText(): `  "key": value`, the value indented one level. Nothing for a
// value the file cannot hold.
std::optional<qint64> entryBytes(const std::string& key, const json& value)
{
    auto counter = std::make_shared<ByteCounter>();
    try {
        nlohmann::detail::serializer<json> serializer(counter, ' ');
        serializer.dump(json(key), false, false, 0);
        serializer.dump(value, true, false, 2, 2);
    } catch (const json::exception&) {
        return std::nullopt;
    }
    return 2 + counter->count() + 2;
}

// fileText()'s size from its entries': "{\n", the entries joined by ",\n", "\n}\n"; "{}\n" for none.
qint64 fileBytes(qint64 entriesBytes, std::size_t entries)
{
    return entries == 0 ? 3 : 2 + entriesBytes + 2 * qint64(entries - 1) + 3;
}

// The stored form of a value, or nothing for a type the store does not keep.
std::optional<json> toJson(const engine::Value& value)
{
    switch (value.type()) {
    case engine::Value::Type::Bool:
        return json(value.toBool());
    case engine::Value::Type::Int:
        return json(value.toInt());
    case engine::Value::Type::Double:
        if (!std::isfinite(value.toDouble()))
            return std::nullopt;
        return json(value.toDouble());
    case engine::Value::Type::String:
        return json(value.toString().toStdString());
    case engine::Value::Type::List: {
        json list = json::array();
        for (const engine::Value& item : value.toList()) {
            if (!item.isString())
                return std::nullopt;
            list.push_back(item.toString().toStdString());
        }
        return list;
    }
    default:
        return std::nullopt;
    }
}

// Entries of another type (written by hand, say) stay in the file but are not offered.
std::optional<engine::Value> fromJson(const json& value)
{
    switch (value.type()) {
    case json::value_t::boolean:
        return engine::Value(value.get<bool>());
    case json::value_t::number_integer:
        return engine::Value(value.get<std::int64_t>());
    case json::value_t::number_unsigned:
        if (value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return engine::Value(std::int64_t(value.get<std::uint64_t>()));
    case json::value_t::number_float:
        return engine::Value(value.get<double>());
    case json::value_t::string:
        return engine::Value(engine::utf8Text(value.get_ref<const std::string&>()));
    case json::value_t::array: {
        engine::ValueList list;
        for (const json& item : value) {
            if (!item.is_string())
                return std::nullopt;
            list.emplace_back(engine::utf8Text(item.get_ref<const std::string&>()));
        }
        return engine::Value(std::move(list));
    }
    default:
        return std::nullopt;
    }
}

engine::Reply badArgument(const QString& message)
{
    return engine::Reply::error(QStringLiteral("bad-argument"), message);
}

} // namespace

SettingsStoreService::SettingsStoreService(QString folder, qint64 maxFileBytes)
    : m_folder(folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                                : std::move(folder))
    , m_maxFileBytes(maxFileBytes)
{
    // Changes of one event-loop turn share one write.
    m_writeTimer.setSingleShot(true);
    m_writeTimer.setInterval(0);
    QObject::connect(&m_writeTimer, &QTimer::timeout, [this] { writeAndAnswer(); });

    addMethod(QStringLiteral("getAll"), [this](const engine::Value&, engine::Responder respond) {
        ensureLoaded();
        engine::ValueMap all;
        for (const auto& [key, value] : m_document.items()) {
            if (auto converted = fromJson(value))
                all.insert(engine::utf8Text(key), std::move(*converted));
        }
        respond(engine::Reply::success(std::move(all)));
    });

    addMethod(QStringLiteral("set"), [this](const engine::Value& args, engine::Responder respond) {
        const engine::Value key = args[u"key"];
        if (!key.isString() || key.toString().isEmpty()) {
            respond(badArgument(QStringLiteral("A setting needs a non-empty text key.")));
            return;
        }
        const std::optional<json> stored = toJson(args[u"value"]);
        if (!stored) {
            respond(engine::Reply::error(
                QStringLiteral("unsupported-type"),
                QStringLiteral("The setting \"%1\" was not stored: only true/false, whole numbers, finite numbers, "
                               "texts and lists of texts can be stored.")
                    .arg(key.toString())));
            return;
        }
        ensureLoaded();
        const std::string name = key.toString().toStdString();
        if (const QString refused = refuseIfTooLarge(name, *stored); !refused.isEmpty()) {
            respond(engine::Reply::error(QStringLiteral("too-large"), refused));
            return;
        }
        m_document[name] = *stored;
        changed(std::move(respond));
    });

    addMethod(QStringLiteral("remove"), [this](const engine::Value& args, engine::Responder respond) {
        const engine::Value key = args[u"key"];
        if (!key.isString()) {
            respond(badArgument(QStringLiteral("Removing a setting needs a text key.")));
            return;
        }
        ensureLoaded();
        const std::string name = key.toString().toStdString();
        if (m_document.erase(name) == 0 && !m_dirty) {
            respond(engine::Reply::success());
            return;
        }
        forgetEntryBytes(name);
        changed(std::move(respond));
    });

    addMethod(QStringLiteral("brokenFile"), [this](const engine::Value&, engine::Responder respond) {
        ensureLoaded();
        if (m_brokenReason.isEmpty()) {
            respond(engine::Reply::success());
            return;
        }
        respond(engine::Reply::success(engine::ValueMap{{QStringLiteral("path"), filePath()},
                                                        {QStringLiteral("movedTo"), m_brokenMovedTo},
                                                        {QStringLiteral("reason"), m_brokenReason}}));
    });

    addMethod(QStringLiteral("flush"), [this](const engine::Value&, engine::Responder respond) {
        ensureLoaded();
        if (m_dirty || m_writeTimer.isActive()) {
            changed(std::move(respond));
            writeAndAnswer();
            return;
        }
        respond(engine::Reply::success());
    });
}

SettingsStoreService::~SettingsStoreService()
{
    flushNow();
}

QString SettingsStoreService::filePath() const
{
    return QDir(m_folder).filePath(kFileName);
}

void SettingsStoreService::ensureLoaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    load();
}

void SettingsStoreService::load()
{
    const QString path = filePath();
    const QFileInfo info(path);
    if (!info.exists())
        return;

    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        moveBrokenFileAside(QStringLiteral("it cannot be read"));
        return;
    }
    const engine::JsonLimits limits{.maxBytes = m_maxFileBytes};
    // One byte more than allowed is enough to know; the file may grow while it is read. Read in chunks:
    // QIODevice::read(n) allocates n bytes up front, the whole limit for a file of a few kilobytes.
    QByteArray bytes;
    if (file.size() <= limits.maxBytes) {
        bytes.reserve(file.size());
        char chunk[64 * 1024];
        while (bytes.size() <= limits.maxBytes) {
            const qint64 wanted = qMin<qint64>(qint64(sizeof chunk), limits.maxBytes + 1 - bytes.size());
            const qint64 got = file.read(chunk, wanted);
            if (got <= 0)
                break;
            bytes.append(chunk, got);
        }
    }
    const bool tooLarge = file.size() > limits.maxBytes || bytes.size() > limits.maxBytes;
    file.close();

    QString why;
    std::optional<json> document;
    if (tooLarge)
        why = QStringLiteral("it is larger than %1").arg(engine::byteCountText(limits.maxBytes));
    else
        document =
            engine::parseBoundedJson(std::string_view(bytes.constData(), std::size_t(bytes.size())), &why, limits);
    if (!document) {
        moveBrokenFileAside(why);
        return;
    }
    if (!document->is_object()) {
        moveBrokenFileAside(QStringLiteral("it does not hold a JSON object"));
        return;
    }
    m_document = std::move(*document);
}

void SettingsStoreService::moveBrokenFileAside(const QString& why)
{
    const QString path = filePath();
    // The user's own clock: the name is for a person looking at the folder.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss"));
    QString target = path + QStringLiteral(".broken-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".broken-") + stamp + QLatin1Char('-') + QString::number(n);

    m_brokenReason = why;
    if (QDir().rename(path, target)) {
        // Still the user's settings, account e-mail included.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        m_brokenMovedTo = target;
        qWarning("The settings file %s was moved to %s because %s; starting with empty settings.", qPrintable(path),
                 qPrintable(target), qPrintable(why));
        return;
    }
    m_writeBlocked = QStringLiteral("The settings file %1 is unusable (%2) and could not be moved aside; it is left "
                                    "as it is.")
                         .arg(path, why);
    qWarning("%s", qPrintable(m_writeBlocked));
}

void SettingsStoreService::changed(engine::Responder respond)
{
    m_dirty = true;
    m_waiting.push_back(std::move(respond));
    m_writeTimer.start();
}

void SettingsStoreService::writeAndAnswer()
{
    m_writeTimer.stop();
    const bool written = flushNow();
    const auto waiting = std::exchange(m_waiting, {});
    for (const engine::Responder& respond : waiting) {
        respond(written ? engine::Reply::success()
                        : engine::Reply::error(QStringLiteral("write-failed"), m_lastWriteError));
    }
}

bool SettingsStoreService::flushNow()
{
    if (!m_dirty)
        return true;
    if (!m_writeBlocked.isEmpty()) {
        m_lastWriteError = kNotSaved + m_writeBlocked;
        return false;
    }

    std::string text;
    try {
        text = fileText(m_document);
    } catch (const json::exception& e) {
        m_lastWriteError =
            kNotSaved + QStringLiteral("They could not be written to %1: %2").arg(filePath(), errorText(e.what()));
        return false;
    }
    QString failure;
    if (!engine::writeWholeFile(filePath(), QByteArrayView(text.data(), qsizetype(text.size())), &failure)) {
        // Stays dirty: the next change or flush tries again.
        m_lastWriteError = kNotSaved + failure;
        return false;
    }
    m_dirty = false;
    m_lastWriteError.clear();
    return true;
}

void SettingsStoreService::countEntryBytes()
{
    if (m_entriesBytes)
        return;
    qint64 total = 0;
    for (const auto& [key, value] : m_document.items()) {
        const qint64 bytes = entryBytes(key, value).value_or(0);
        m_entryBytes[key] = bytes;
        total += bytes;
    }
    m_entriesBytes = total;
}

void SettingsStoreService::forgetEntryBytes(const std::string& key)
{
    if (!m_entriesBytes)
        return;
    if (const auto found = m_entryBytes.find(key); found != m_entryBytes.end()) {
        *m_entriesBytes -= found->second;
        m_entryBytes.erase(found);
    }
}

QString SettingsStoreService::refuseIfTooLarge(const std::string& key, const json& value)
{
    countEntryBytes();
    // A value the file cannot hold is not a question of size: the write reports it.
    const qint64 bytes = entryBytes(key, value).value_or(0);
    const auto previous = m_entryBytes.find(key);
    const bool isNew = previous == m_entryBytes.end();
    const qint64 entries = *m_entriesBytes - (isNew ? 0 : previous->second) + bytes;
    if (fileBytes(entries, m_document.size() + (isNew ? 1 : 0)) > m_maxFileBytes) {
        return kNotSaved
               + QStringLiteral("The setting \"%1\" would make the settings file %2 larger than %3.")
                     .arg(QString::fromStdString(key), filePath(), engine::byteCountText(m_maxFileBytes));
    }
    m_entryBytes[key] = bytes;
    m_entriesBytes = entries;
    return {};
}

#include "settings_store_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>
#include <limits>
#include <optional>

using json = nlohmann::ordered_json;

namespace {

const QString kFileName = QStringLiteral("settings.json");

QString errorText(const char* what)
{
    return QString::fromUtf8(what);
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
        return engine::Value(QString::fromStdString(value.get<std::string>()));
    case json::value_t::array: {
        engine::ValueList list;
        for (const json& item : value) {
            if (!item.is_string())
                return std::nullopt;
            list.emplace_back(QString::fromStdString(item.get<std::string>()));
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

SettingsStoreService::SettingsStoreService(QString folder)
    : m_folder(folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) : std::move(folder))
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
                all.insert(QString::fromStdString(key), std::move(*converted));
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
        m_document[key.toString().toStdString()] = *stored;
        changed(std::move(respond));
    });

    addMethod(QStringLiteral("remove"), [this](const engine::Value& args, engine::Responder respond) {
        const engine::Value key = args[u"key"];
        if (!key.isString()) {
            respond(badArgument(QStringLiteral("Removing a setting needs a text key.")));
            return;
        }
        ensureLoaded();
        if (m_document.erase(key.toString().toStdString()) == 0 && !m_dirty) {
            respond(engine::Reply::success());
            return;
        }
        changed(std::move(respond));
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
    const QByteArray bytes = file.readAll();
    file.close();

    json document;
    try {
        document = json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const json::exception& e) {
        moveBrokenFileAside(QStringLiteral("it is not JSON (%1)").arg(errorText(e.what())));
        return;
    }
    if (!document.is_object()) {
        moveBrokenFileAside(QStringLiteral("it does not hold a JSON object"));
        return;
    }
    m_document = std::move(document);
}

void SettingsStoreService::moveBrokenFileAside(const QString& why)
{
    const QString path = filePath();
    // The user's own clock: the name is for a person looking at the folder.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss"));
    QString target = path + QStringLiteral(".broken-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".broken-") + stamp + QLatin1Char('-') + QString::number(n);

    if (QDir().rename(path, target)) {
        m_brokenMovedTo = target;
        qWarning("The settings file %s was moved to %s because %s; starting with empty settings.", qPrintable(path),
                 qPrintable(target), qPrintable(why));
        return;
    }
    m_writeBlocked = QStringLiteral("The settings file %1 is unusable (%2) and could not be moved aside; it is left "
                                    "as it is and no settings are saved.")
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
        m_lastWriteError = m_writeBlocked;
        return false;
    }

    const QString path = filePath();
    std::string text;
    try {
        text = m_document.dump(2) + "\n";
    } catch (const json::exception& e) {
        m_lastWriteError = QStringLiteral("The settings could not be written to %1: %2").arg(path, errorText(e.what()));
        return false;
    }

    QString failure;
    if (!QDir().mkpath(m_folder)) {
        failure = QStringLiteral("the folder cannot be created");
    } else {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            failure = file.errorString();
        else if (file.write(text.data(), qint64(text.size())) != qint64(text.size()))
            failure = file.errorString();
        else if (!file.commit())
            failure = file.errorString();
    }
    if (!failure.isEmpty()) {
        // Stays dirty: the next change or flush tries again.
        m_lastWriteError = QStringLiteral("The settings could not be written to %1: %2").arg(path, failure);
        return false;
    }
    m_dirty = false;
    m_lastWriteError.clear();
    return true;
}

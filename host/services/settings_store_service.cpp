/*
 * Serves the settings channel over one SettingsDocument, loaded from settings.json in the folder
 * when a method first needs it. Reads turn stored JSON into engine values and leave out entries of
 * types the store does not keep. Changes edit the document in memory, mark it dirty and queue
 * their responder. A zero-interval single-shot timer then runs writeAndAnswer, which writes the
 * whole text through flushNow and answers every queued responder with that one result. A file that
 * cannot be loaded is renamed aside; if the rename fails, writing is blocked so the file is left
 * as it is.
 */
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

using json = SettingsDocument::Json;

namespace {

const QString kFileName = QStringLiteral("settings.json");
// Leads every write error and the too-large refusal; the trailing space separates it from the
// cause appended after it.
const QString kNotSaved = QStringLiteral("Settings not saved. ");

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
    // Infinity and NaN have no JSON form, so a non-finite double is refused and set answers
    // unsupported-type.
    case engine::Value::Type::Double:
        if (!std::isfinite(value.toDouble()))
            return std::nullopt;
        return json(value.toDouble());
    case engine::Value::Type::String:
        return json(value.toString().toStdString());
    // A list is kept only when every item is a text; a single other item refuses the whole value,
    // e.g. ["a", 1] is not stored.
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
    // An unsigned number above the int64 maximum, such as 2^63 in a hand-edited file, has no
    // engine integer form and is skipped rather than wrapped to a negative.
    case json::value_t::number_unsigned:
        if (value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return engine::Value(std::int64_t(value.get<std::uint64_t>()));
    // A stored 3.0 is read as number_float and stays a double, apart from the integer 3.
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
    // Interval 0 fires once control returns to the event loop; start() on a running timer restarts
    // it, so every change handled in the same turn is covered by the one timeout.
    m_writeTimer.setInterval(0);
    QObject::connect(&m_writeTimer, &QTimer::timeout, [this] { writeAndAnswer(); });

    addMethod(QStringLiteral("get"), [this](const engine::Value& args, engine::Responder respond) {
        const engine::Value keys = args[u"keys"];
        if (!keys.isList()) {
            respond(badArgument(QStringLiteral("Reading settings needs a list of text keys.")));
            return;
        }
        ensureLoaded();
        std::vector<QString> names;
        std::vector<std::string> utf8Names;
        // Keys that are not texts are skipped silently; names and utf8Names grow together, so
        // utf8Names[i] is always names[i] in UTF-8.
        for (const engine::Value& key : keys.toList()) {
            if (key.isString()) {
                names.push_back(key.toString());
                utf8Names.push_back(names.back().toStdString());
            }
        }
        // values() gives one slot per requested key in the same order, empty for an absent key,
        // which lets the loop below pair slots with names by index.
        const std::vector<std::optional<json>> values = m_document.values(utf8Names);
        engine::ValueMap found;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (!values[i])
                continue;
            // A stored value that fromJson rejects is left out of the answer, as if the key were
            // absent.
            if (auto converted = fromJson(*values[i]))
                found.insert(names[i], std::move(*converted));
        }
        respond(engine::Reply::success(std::move(found)));
    });

    addMethod(QStringLiteral("getAll"), [this](const engine::Value&, engine::Responder respond) {
        ensureLoaded();
        engine::ValueMap all;
        // forEach parses each entry; entries that do not convert are only left out of the answer,
        // the document keeps them.
        m_document.forEach([&all](std::string_view key, const json& value) {
            if (auto converted = fromJson(value))
                all.insert(engine::utf8Text(QByteArrayView(key.data(), qsizetype(key.size()))), std::move(*converted));
        });
        respond(engine::Reply::success(std::move(all)));
    });

    addMethod(QStringLiteral("set"), [this](const engine::Value& args, engine::Responder respond) {
        const engine::Value key = args[u"key"];
        // An empty key is refused here, while remove accepts any text key.
        if (!key.isString() || key.toString().isEmpty()) {
            respond(badArgument(QStringLiteral("A setting needs a non-empty text key.")));
            return;
        }
        // The value is converted before the file is loaded, so an unsupported type is answered
        // without touching the file.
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
        // The check runs before set, so a refused change leaves the document as it was; e.g. with
        // maxFileBytes 100 and a change that would make the whole text 110 bytes, the answer is
        // too-large.
        if (const QString refused = refuseIfTooLarge(name, *stored); !refused.isEmpty()) {
            respond(engine::Reply::error(QStringLiteral("too-large"), refused));
            return;
        }
        m_document.set(name, *stored);
        changed(std::move(respond));
    });

    addMethod(QStringLiteral("remove"), [this](const engine::Value& args, engine::Responder respond) {
        const engine::Value key = args[u"key"];
        if (!key.isString()) {
            respond(badArgument(QStringLiteral("Removing a setting needs a text key.")));
            return;
        }
        ensureLoaded();
        // A key that was not present needs no write, unless earlier changes are still unwritten;
        // then this answer waits for that write and reports its outcome.
        if (!m_document.remove(key.toString().toStdString()) && !m_dirty) {
            respond(engine::Reply::success());
            return;
        }
        changed(std::move(respond));
    });

    addMethod(QStringLiteral("brokenFile"), [this](const engine::Value&, engine::Responder respond) {
        ensureLoaded();
        // An empty reason means loading found nothing wrong, or found no file at all.
        if (m_brokenReason.isEmpty()) {
            respond(engine::Reply::success());
            return;
        }
        // movedTo is empty when the rename failed; writing is then blocked for this run.
        respond(engine::Reply::success(engine::ValueMap{{QStringLiteral("path"), filePath()},
                                                        {QStringLiteral("movedTo"), m_brokenMovedTo},
                                                        {QStringLiteral("reason"), m_brokenReason}}));
    });

    addMethod(QStringLiteral("flush"), [this](const engine::Value&, engine::Responder respond) {
        ensureLoaded();
        // Pending means dirty or a write already scheduled; the responder joins the queue and the
        // write runs now instead of at the timeout, which writeAndAnswer stops.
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
    // Only the write; a failure here is recorded in m_lastWriteError.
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
    // Set before load() runs, so a failed load is not retried on later calls and the service keeps
    // working on an empty document.
    m_loaded = true;
    load();
}

void SettingsStoreService::load()
{
    const QString path = filePath();
    const QFileInfo info(path);
    // No file yet is an empty store, not a broken one.
    if (!info.exists())
        return;

    QFile file(path);
    // A folder or other non-file under that name, or a file that cannot be opened, is moved aside
    // like an unparsable one.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        moveBrokenFileAside(QStringLiteral("it cannot be read"));
        return;
    }
    const engine::JsonLimits limits{.maxBytes = m_maxFileBytes};
    // One byte more than allowed is enough to know; the file may grow while it is read. Read in chunks:
    // QIODevice::read(n) allocates n bytes up front, the whole limit for a file of a few kilobytes.
    QByteArray bytes;
    // A file already reported larger than the limit is not read at all.
    if (file.size() <= limits.maxBytes) {
        bytes.reserve(file.size());
        char chunk[64 * 1024];
        // At most maxBytes + 1 bytes are read in total: with a limit of 100 and a file that grows
        // to 150 while read, wanted starts at 101 and reading stops at 101 bytes, enough to call
        // it too large.
        while (bytes.size() <= limits.maxBytes) {
            const qint64 wanted = qMin<qint64>(qint64(sizeof chunk), limits.maxBytes + 1 - bytes.size());
            const qint64 got = file.read(chunk, wanted);
            // 0 at the end of the file, negative on a read error; either ends reading with what
            // was read so far.
            if (got <= 0)
                break;
            bytes.append(chunk, got);
        }
    }
    // Either the size reported before reading or the bytes actually read can mark the file too
    // large.
    const bool tooLarge = file.size() > limits.maxBytes || bytes.size() > limits.maxBytes;
    file.close();

    QString why;
    std::optional<SettingsDocument> document;
    if (tooLarge)
        why = QStringLiteral("it is larger than %1").arg(engine::byteCountText(limits.maxBytes));
    else
        document = SettingsDocument::parse(std::move(bytes), &why, limits);
    // Parse fills why with the cause when it gives nothing.
    if (!document) {
        moveBrokenFileAside(why);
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
    // A second broken file within the same second gets -2, then -3, and so on, so an earlier
    // broken copy is not chosen as the target.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".broken-") + stamp + QLatin1Char('-') + QString::number(n);

    // Kept whether or not the move works, so brokenFile reports the reason either way.
    m_brokenReason = why;
    if (QDir().rename(path, target)) {
        // Still the user's settings, account e-mail included.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        m_brokenMovedTo = target;
        qWarning("The settings file %s was moved to %s because %s; starting with empty settings.", qPrintable(path),
                 qPrintable(target), qPrintable(why));
        return;
    }
    // With the rename failed, writing settings.json would replace the unusable file, so every
    // later flush refuses with this text.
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
    // Stopped so that a flush calling this directly is not followed by a second timeout for the
    // same changes.
    m_writeTimer.stop();
    const bool written = flushNow();
    // The queue is swapped out before answering, so a responder that causes another change queues
    // it for the next write instead of this loop.
    const auto waiting = std::exchange(m_waiting, {});
    for (const engine::Responder& respond : waiting) {
        respond(written ? engine::Reply::success()
                        : engine::Reply::error(QStringLiteral("write-failed"), m_lastWriteError));
    }
}

bool SettingsStoreService::flushNow()
{
    // Nothing changed: success without touching the disk.
    if (!m_dirty)
        return true;
    if (!m_writeBlocked.isEmpty()) {
        m_lastWriteError = kNotSaved + m_writeBlocked;
        return false;
    }

    std::string text;
    try {
        // A value the file cannot hold makes text() throw; m_dirty stays set, so a later flush
        // tries again.
        text = m_document.text();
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

QString SettingsStoreService::refuseIfTooLarge(const std::string& key, const json& value)
{
    // Compares the size of the whole text with the change applied, not the value's size alone.
    if (m_document.textBytesWith(key, value) <= m_maxFileBytes)
        return {};
    return kNotSaved
           + QStringLiteral("The setting \"%1\" would make the settings file %2 larger than %3.")
                 .arg(QString::fromStdString(key), filePath(), engine::byteCountText(m_maxFileBytes));
}

#include "database/backup_reader.h"

#include "database/app_database.h"
#include "database/series_maintenance.h"
#include "database/store_queries.h"
#include "domain/backup_rows.h"
#include "domain/clock.h"
#include "domain/ids.h"
#include "domain/semantic_version.h"
#include "engine/bounded_json.h"
#include "engine/utf8_text.h"

#include <QSet>
#include <QStringList>

#include <map>
#include <stdexcept>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

// A failure whose text follows "Import failed: ".
class ImportFailure : public std::runtime_error {
public:
    explicit ImportFailure(const QString& description)
        : std::runtime_error(description.toStdString())
    {
    }
};

QString quoted(const char* key)
{
    return QStringLiteral("\"") + QString::fromLatin1(key) + QStringLiteral("\"");
}

const Json& requireArray(const Json& data, const char* key)
{
    const auto it = data.find(key);
    if (it == data.end() || !it->is_array())
        throw ImportFailure(QStringLiteral("the backup's ") + quoted(key) + QStringLiteral(" is not a list"));
    return *it;
}

void requireObject(const Json& element, const char* arrayKey)
{
    if (!element.is_object())
        throw ImportFailure(QStringLiteral("an element of ") + quoted(arrayKey) + QStringLiteral(" is not an object"));
}

SemanticVersion versionOf(const QString& text, const QString& whose)
{
    std::optional<SemanticVersion> version = SemanticVersion::parse(text);
    if (!version)
        throw ImportFailure(whose + QStringLiteral(" version \"") + text
                            + QStringLiteral("\" is not a semantic version"));
    return *version;
}

// The text form of a JSON value: a string's own text, "null" for a missing key.
QString textForm(const Json* value)
{
    if (!value)
        return QStringLiteral("null");
    if (value->is_string())
        return engine::utf8Text(value->get_ref<const std::string&>());
    return QString::fromStdString(value->dump(-1, ' ', false, Json::error_handler_t::replace));
}

qint64 buildNumber(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? value : 0;
}

// A v1 id table: the integer id's JSON text to its new id.
using IdTable = std::map<std::string, QString>;

Json convertRows(const Json& data, const char* key, IdTable* ids)
{
    Json rows = Json::array();
    const auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return rows;
    if (!it->is_array())
        throw std::runtime_error(std::string("the backup's \"") + key + "\" is not a list");
    for (const Json& element : *it) {
        if (!element.is_object())
            throw std::runtime_error(std::string("an element of \"") + key + "\" is not an object");
        Json row = element;
        if (ids) {
            const auto id = row.find("id");
            if (id != row.end() && id->is_number_integer()) {
                const QString fresh = newUuid();
                (*ids)[id->dump()] = fresh;
                *id = fresh.toStdString();
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

bool isOurBackup(const Json& envelope)
{
    if (!envelope.is_object())
        return false;
    const auto it = envelope.find("appName");
    return it != envelope.end() && it->is_string() && it->get_ref<const std::string&>() == kBackupAppName;
}

Json v1BackupToV2Shape(const Json& data)
{
    IdTable listIds;
    IdTable seriesIds;
    Json lists = convertRows(data, "taskLists", &listIds);
    Json seriess = convertRows(data, "seriess", &seriesIds);
    Json tasks = convertRows(data, "tasks", nullptr);
    for (Json& task : tasks) {
        const auto id = task.find("id");
        if (id != task.end() && id->is_number_integer())
            *id = newUuid().toStdString();
        const auto listId = task.find("listId");
        if (listId != task.end() && listId->is_number_integer()) {
            const auto found = listIds.find(listId->dump());
            *listId = found == listIds.end() ? std::string() : found->second.toStdString();
        }
        const auto seriesId = task.find("seriesId");
        if (seriesId != task.end() && seriesId->is_number_integer()) {
            const auto found = seriesIds.find(seriesId->dump());
            *seriesId = found == seriesIds.end() ? Json(nullptr) : Json(found->second.toStdString());
        }
    }
    Json converted = Json::object();
    converted["taskLists"] = std::move(lists);
    converted["tasks"] = std::move(tasks);
    converted["seriess"] = std::move(seriess);
    return converted;
}

bool importDatabaseFromJsonIntoDb(AppDatabase& database, const QString& text, const QString& currentBuild,
                                  const std::function<void(const QString&)>& message, const QString& currentVersion)
{
    try {
        // 1. Decoding, within the limits for files from outside.
        QString parseError;
        const QByteArray utf8 = text.toUtf8();
        const std::optional<Json> decoded =
            engine::parseBoundedJson(std::string_view(utf8.constData(), size_t(utf8.size())), &parseError,
                                     engine::JsonLimits{64, kBackupMaxBytes});
        if (!decoded)
            throw ImportFailure(QStringLiteral("the backup cannot be read because ") + parseError);
        if (!decoded->is_object())
            throw ImportFailure(QStringLiteral("the backup is not a JSON object"));
        const Json& envelope = *decoded;

        // 2.
        if (!isOurBackup(envelope)) {
            message(QStringLiteral("Import abandoned: this is not a Brambleworx backup."));
            return false;
        }

        // 3. Versions.
        const auto versionIt = envelope.find("version");
        if (versionIt == envelope.end() || !versionIt->is_string())
            throw ImportFailure(QStringLiteral("the backup has no version"));
        const QString backupVersionText = engine::utf8Text(versionIt->get_ref<const std::string&>());
        const SemanticVersion backupVersion = versionOf(backupVersionText, QStringLiteral("the backup's"));
        const SemanticVersion runningVersion = versionOf(currentVersion, QStringLiteral("the running"));
        const int order = backupVersion.compare(runningVersion);
        if (order > 0) {
            message(QStringLiteral("Import abandoned: backup is for a newer version (") + backupVersionText
                    + QStringLiteral(")."));
            return false;
        }
        if (order < 0) {
            message(QStringLiteral("Importing a ") + backupVersionText + QStringLiteral(" backup into ")
                    + currentVersion + QStringLiteral("."));
        }

        // 4. Builds.
        const auto buildIt = envelope.find("build");
        const QString backupBuildText = textForm(buildIt == envelope.end() ? nullptr : &*buildIt);
        if (buildNumber(backupBuildText) < buildNumber(currentBuild)) {
            message(QStringLiteral("Importing older build ") + backupBuildText + QStringLiteral(" into current build ")
                    + currentBuild + QStringLiteral("."));
        }

        // 5.
        const auto dataIt = envelope.find("data");
        if (dataIt == envelope.end() || !dataIt->is_object())
            throw ImportFailure(QStringLiteral("the backup's \"data\" is not an object"));
        Json converted;
        const Json* data = &*dataIt;
        if (backupVersion.major < 2) {
            try {
                converted = v1BackupToV2Shape(*data);
            } catch (const std::runtime_error& e) {
                throw ImportFailure(QString::fromUtf8(e.what()));
            }
            data = &converted;
        }

        // 6, 7.
        const Json& listsJson = requireArray(*data, "taskLists");
        const Json& tasksJson = requireArray(*data, "tasks");
        const Json& seriesJson = requireArray(*data, "seriess");
        if (listsJson.empty()) {
            message(QStringLiteral("Import file contains no lists - not imported."));
            return false;
        }

        // 8-11.
        const QDateTime importInstant = Clock::nowUtc();
        std::vector<TaskList> lists;
        lists.reserve(listsJson.size());
        QSet<QString> listIds;
        for (const Json& element : listsJson) {
            requireObject(element, "taskLists");
            lists.push_back(BackupRows::list(element, importInstant));
            listIds.insert(lists.back().id);
        }
        std::vector<Task> tasks;
        tasks.reserve(tasksJson.size());
        QStringList leftOut;
        for (const Json& element : tasksJson) {
            requireObject(element, "tasks");
            Task task = BackupRows::task(element, importInstant);
            if (!listIds.contains(task.listId)) {
                leftOut << (task.title.isEmpty() ? QStringLiteral("(untitled)") : task.title);
                continue;
            }
            tasks.push_back(std::move(task));
        }
        std::vector<RepeatSeries> seriess;
        seriess.reserve(seriesJson.size());
        for (const Json& element : seriesJson) {
            requireObject(element, "seriess");
            seriess.push_back(BackupRows::series(element, importInstant));
        }

        // 12, 13. One transaction: a failure anywhere, the normalisation included, changes nothing.
        StoreCore& core = database.core();
        core.transaction([&] {
            tombstoneAllData(core);
            for (const TaskList& list : lists)
                core.insert(list.toCompanion(), StoreCore::InsertMode::InsertOrUpdate);
            for (const Task& task : tasks)
                core.insert(task.toCompanion(), StoreCore::InsertMode::InsertOrUpdate);
            for (const RepeatSeries& series : seriess)
                core.insert(series.toCompanion(), StoreCore::InsertMode::InsertOrUpdate);
            normaliseMaterialisedSeries(core);
        });

        // 14.
        if (!leftOut.isEmpty()) {
            QStringList named;
            for (qsizetype i = 0; i < leftOut.size() && i < 3; ++i)
                named << QStringLiteral("\"") + leftOut[i] + QStringLiteral("\"");
            message(QStringLiteral("Left out ") + QString::number(leftOut.size())
                    + QStringLiteral(" item(s) whose list had been deleted: ") + named.join(QStringLiteral(", "))
                    + (leftOut.size() > 3 ? QStringLiteral(" ...") : QString()));
        }
        return true;
    } catch (const std::exception& e) {
        message(QStringLiteral("Import failed: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

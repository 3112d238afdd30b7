#include "database/backup_reader.h"

#include "database/app_database.h"
#include "database/series_maintenance.h"
#include "database/store_queries.h"
#include "domain/backup_rows.h"
#include "domain/clock.h"
#include "domain/ids.h"
#include "domain/semantic_version.h"
#include "domain/work_progress.h"
#include "engine/bounded_json.h"
#include "engine/utf8_text.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <map>
#include <stdexcept>
#include <string>
#include <unordered_set>

namespace {

using Json = nlohmann::ordered_json;
using engine::JsonSax;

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

constexpr const char* kArrayKeys[3] = {"taskLists", "tasks", "seriess"};
// Rows between two counts of the progress of an import.
constexpr int kRowsPerStep = 1024;

// A parse stopped because the file holds more than a read may keep: why.
class TooLargeToKeep : public std::runtime_error {
public:
    explicit TooLargeToKeep(const QString& reason)
        : std::runtime_error(reason.toStdString())
        , why(reason)
    {
    }
    QString why;
};

// Texts that repeat from one element to the next (a list id, a series id) share one copy, as the store's
// reads share them.
class SharedTexts {
public:
    void share(QString& text)
    {
        if (text == m_last)
            text = m_last;
        else
            m_last = text;
    }
    void share(std::optional<QString>& text)
    {
        if (text)
            share(*text);
    }

private:
    QString m_last;
};

// One element of a data array, read as the import reads it (the modification time is set at the import).
class ElementReader {
public:
    void add(ParsedBackup& backup, int array, const Json& element)
    {
        ParsedBackup::Array& info = backup.arrays[std::size_t(array)];
        ++info.elements;
        if (++m_rows > kBackupMaxRows)
            throw TooLargeToKeep(QStringLiteral("it holds more than %1 lists, items and series").arg(kBackupMaxRows));
        if (!element.is_object()) {
            info.hasNonObject = true;
            return;
        }
        const QDateTime unset;
        switch (array) {
        case 0:
            backup.lists.push_back(BackupRows::list(element, unset));
            break;
        case 1: {
            Task task = BackupRows::task(element, unset);
            m_listIds.share(task.listId);
            m_seriesIds.share(task.seriesId);
            backup.tasks.push_back(std::move(task));
            break;
        }
        default:
            backup.seriess.push_back(BackupRows::series(element, unset));
        }
    }

    void clear(ParsedBackup& backup, int array)
    {
        m_rows -= backup.arrays[std::size_t(array)].elements;
        backup.arrays[std::size_t(array)] = ParsedBackup::Array{};
        if (array == 0)
            backup.lists.clear();
        else if (array == 1)
            backup.tasks.clear();
        else
            backup.seriess.clear();
    }

private:
    SharedTexts m_listIds;
    SharedTexts m_seriesIds;
    qint64 m_rows = 0; // the elements of the three arrays held
};

int arrayIndex(const std::string& key)
{
    for (int i = 0; i < 3; ++i) {
        if (key == kArrayKeys[i])
            return i;
    }
    return -1;
}

// The members of a row the import reads: the field names of the three row types.
bool isRowField(const std::string& key)
{
    static const std::unordered_set<std::string> fields = [] {
        std::unordered_set<std::string> names;
        for (const TableInfo* table : allTables()) {
            for (const ColumnInfo& column : table->columns())
                names.insert(column.field);
        }
        return names;
    }();
    return fields.contains(key);
}

// Hands one value on to a builder with only what the import reads of it, so that what a read holds is
// bounded by what it keeps, whatever the shape of the file: of a data object its three arrays, of a row
// the members that name a column, of a member given as {"value": …} its "value". A member the import reads
// whose value has no shape it reads is built as null (so that a key given twice still takes its last
// value), a container in the place of an envelope member is built empty; nothing else is built at all.
class ReadShape final : public JsonSax {
public:
    // What a value is to the import.
    enum class Role {
        EnvelopeMember, // "version", "build", "appName": only a text or a number counts
        Data, // the data kept as JSON: an object of arrays
        Rows, // one of its arrays
        Row, // an element of such an array
        RowMember,
        WrappedValue, // the "value" of a member given as {"value": …}
        Skipped,
    };

    // Starts a value of the given role, built into builder (reset first). At most maxRows elements of the
    // arrays of a data object are kept; one more throws TooLargeToKeep.
    void start(Role role, engine::JsonValueBuilder& builder, qint64 maxRows = 0)
    {
        builder.reset();
        m_builder = &builder;
        m_next = role;
        m_open.clear();
        m_skipDepth = 0;
        m_rows = 0;
        m_maxRows = maxRows;
    }

    bool null() override
    {
        return scalar([](JsonSax& b) { return b.null(); });
    }
    bool boolean(bool value) override
    {
        return scalar([&](JsonSax& b) { return b.boolean(value); });
    }
    bool number_integer(number_integer_t value) override
    {
        return scalar([&](JsonSax& b) { return b.number_integer(value); });
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        return scalar([&](JsonSax& b) { return b.number_unsigned(value); });
    }
    bool number_float(number_float_t value, const string_t& text) override
    {
        return scalar([&](JsonSax& b) { return b.number_float(value, text); });
    }
    bool string(string_t& value) override
    {
        return scalar([&](JsonSax& b) { return b.string(value); });
    }
    bool binary(binary_t& value) override
    {
        return scalar([&](JsonSax& b) { return b.binary(value); });
    }
    bool start_object(std::size_t elements) override { return open(true, elements); }
    bool start_array(std::size_t elements) override { return open(false, elements); }
    bool end_object() override { return close(true); }
    bool end_array() override { return close(false); }
    bool key(string_t& key) override
    {
        if (m_skipDepth > 0)
            return true;
        switch (m_open.back()) {
        case Role::Data:
            m_next = arrayIndex(key) >= 0 ? Role::Rows : Role::Skipped;
            break;
        case Role::Row:
            m_next = isRowField(key) ? Role::RowMember : Role::Skipped;
            break;
        case Role::RowMember:
            m_next = key == "value" ? Role::WrappedValue : Role::Skipped;
            break;
        default:
            m_next = Role::Skipped;
        }
        if (m_next != Role::Skipped)
            m_builder->key(key);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // The role of a value that starts now.
    Role arriving()
    {
        if (m_open.empty() || m_open.back() != Role::Rows)
            return m_next;
        if (m_maxRows > 0 && ++m_rows > m_maxRows)
            throw TooLargeToKeep{
                QStringLiteral("it holds more than %1 lists, items and series and was not written by this "
                               "version of the app")
                    .arg(m_maxRows)};
        return Role::Row;
    }

    template <class Forward>
    bool scalar(Forward forward)
    {
        if (m_skipDepth == 0 && arriving() != Role::Skipped)
            forward(*m_builder);
        return true;
    }

    bool open(bool object, std::size_t elements)
    {
        if (m_skipDepth > 0) {
            ++m_skipDepth;
            return true;
        }
        const Role role = arriving();
        // The containers whose content the import reads.
        if ((object && (role == Role::Data || role == Role::Row || role == Role::RowMember))
            || (!object && role == Role::Rows)) {
            object ? m_builder->start_object(elements) : m_builder->start_array(elements);
            m_open.push_back(role);
            return true;
        }
        if (role == Role::EnvelopeMember || role == Role::Data || role == Role::Rows) {
            // Of the wrong kind all the same: kept empty.
            object ? m_builder->start_object(0) : m_builder->start_array(0);
            object ? m_builder->end_object() : m_builder->end_array();
        } else if (role != Role::Skipped) {
            m_builder->null();
        }
        m_skipDepth = 1;
        return true;
    }

    bool close(bool object)
    {
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return true;
        }
        m_open.pop_back();
        object ? m_builder->end_object() : m_builder->end_array();
        return true;
    }

    engine::JsonValueBuilder* m_builder = nullptr;
    Role m_next = Role::Skipped;
    std::vector<Role> m_open;
    int m_skipDepth = 0;
    qint64 m_rows = 0;
    qint64 m_maxRows = 0;
};

// Reads a backup from the parser's events, keeping only what the import reads (ReadShape). Of the envelope
// that is "appName", "version" and "build". The data of a backup whose version (2 or later) came before it
// is read element by element into rows, each element parsed on its own and dropped once read; any other
// data is kept as parsed JSON, at most kBackupKeptJsonMaxRows rows of it.
class BackupSax final : public engine::JsonSax {
public:
    BackupSax(ParsedBackup& out, qint64 textBytes)
        : m_out(out)
        , m_textBytes(textBytes)
    {
    }

    bool null() override
    {
        return scalar([](JsonSax& s) { return s.null(); });
    }
    bool boolean(bool value) override
    {
        return scalar([&](JsonSax& s) { return s.boolean(value); });
    }
    bool number_integer(number_integer_t value) override
    {
        return scalar([&](JsonSax& s) { return s.number_integer(value); });
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        return scalar([&](JsonSax& s) { return s.number_unsigned(value); });
    }
    bool number_float(number_float_t value, const string_t& text) override
    {
        return scalar([&](JsonSax& s) { return s.number_float(value, text); });
    }
    bool string(string_t& value) override
    {
        return scalar([&](JsonSax& s) { return s.string(value); });
    }
    bool binary(binary_t& value) override
    {
        return scalar([&](JsonSax& s) { return s.binary(value); });
    }
    bool start_object(std::size_t elements) override { return open(true, elements); }
    bool start_array(std::size_t elements) override { return open(false, elements); }
    bool end_object() override { return close(true); }
    bool end_array() override { return close(false); }
    bool key(string_t& key) override
    {
        if (m_routeDepth > 0) {
            if (m_route)
                m_route->key(key);
            return true;
        }
        m_key = key;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // The containers this reader walks itself.
    enum class Level { Envelope, Data, Array };
    // What becomes of a value that starts where the reader stands.
    enum class Target { Skip, Member, KeptData, Element };

    template <class Forward>
    bool scalar(Forward forward)
    {
        if (m_routeDepth > 0) {
            if (m_route)
                forward(*m_route);
            return true;
        }
        if (m_levels.empty())
            return true; // a document that is not an object
        startValue(false);
        if (m_route)
            forward(*m_route);
        finishValue();
        return true;
    }

    bool open(bool object, std::size_t elements)
    {
        if (m_routeDepth > 0) {
            ++m_routeDepth;
            if (m_route)
                object ? m_route->start_object(elements) : m_route->start_array(elements);
            return true;
        }
        if (m_levels.empty()) {
            if (object) {
                m_out.isObject = true;
                m_levels.push_back({Level::Envelope, -1});
            } else {
                m_route = nullptr;
                m_target = Target::Skip;
                m_routeDepth = 1;
            }
            return true;
        }
        const Level level = m_levels.back().level;
        if (level == Level::Envelope && m_key == "data" && mapsData()) {
            m_out.data = object ? ParsedBackup::Data::Rows : ParsedBackup::Data::NotObject;
            for (int i = 0; i < 3; ++i)
                m_elements.clear(m_out, i);
            if (object) {
                m_levels.push_back({Level::Data, -1});
                return true;
            }
        } else if (level == Level::Data && !object) {
            if (const int array = arrayIndex(m_key); array >= 0) {
                m_elements.clear(m_out, array);
                m_out.arrays[std::size_t(array)].isArray = true;
                m_levels.push_back({Level::Array, array});
                return true;
            }
        }
        startValue(object);
        m_routeDepth = 1;
        if (m_route)
            object ? m_route->start_object(elements) : m_route->start_array(elements);
        return true;
    }

    bool close(bool object)
    {
        if (m_routeDepth > 0) {
            if (m_route)
                object ? m_route->end_object() : m_route->end_array();
            if (--m_routeDepth == 0)
                finishValue();
            return true;
        }
        if (!m_levels.empty())
            m_levels.pop_back();
        return true;
    }

    bool mapsData() const
    {
        const auto version = m_out.envelope.find("version");
        if (version == m_out.envelope.end() || !version->is_string())
            return false;
        const std::optional<SemanticVersion> parsed =
            SemanticVersion::parse(engine::utf8Text(version->get_ref<const std::string&>()));
        return parsed && parsed->major >= 2;
    }

    // Decides where a value that starts here goes.
    void startValue(bool isObject)
    {
        const auto& [level, array] = m_levels.back();
        m_route = nullptr;
        m_target = Target::Skip;
        if (level == Level::Envelope) {
            if (m_key == "data" && mapsData()) {
                // Not an object: nothing more is read of it.
                m_out.data = ParsedBackup::Data::NotObject;
                return;
            }
            if (m_key == "data") {
                if (m_textBytes > kBackupKeptJsonMaxBytes)
                    throw TooLargeToKeep{QStringLiteral("it is larger than %1 and was not written by this version "
                                                        "of the app")
                                             .arg(engine::byteCountText(kBackupKeptJsonMaxBytes))};
                for (int i = 0; i < 3; ++i)
                    m_elements.clear(m_out, i);
                m_target = Target::KeptData;
                m_shape.start(ReadShape::Role::Data, m_builder, kBackupKeptJsonMaxRows);
            } else if (m_key == "version" || m_key == "build" || m_key == "appName") {
                m_target = Target::Member;
                m_shape.start(ReadShape::Role::EnvelopeMember, m_builder);
            } else {
                return;
            }
        } else if (level == Level::Data) {
            if (const int index = arrayIndex(m_key); index >= 0)
                m_elements.clear(m_out, index); // present, and not an array
            return;
        } else {
            if (!isObject) {
                m_elements.add(m_out, array, Json()); // counted, not an object, never built
                return;
            }
            m_target = Target::Element;
            m_shape.start(ReadShape::Role::Row, m_builder);
        }
        m_route = &m_shape;
    }

    void finishValue()
    {
        switch (m_target) {
        case Target::Skip:
            break;
        case Target::Member:
            m_out.envelope[m_key] = std::move(m_builder.value());
            break;
        case Target::KeptData:
            m_out.data = ParsedBackup::Data::Json;
            m_out.dataJson = std::move(m_builder.value());
            break;
        case Target::Element:
            m_elements.add(m_out, m_levels.back().array, m_builder.value());
            break;
        }
        m_route = nullptr;
        m_target = Target::Skip;
    }

    struct Open {
        Level level;
        int array;
    };

    ParsedBackup& m_out;
    qint64 m_textBytes;
    std::vector<Open> m_levels;
    std::string m_key;
    engine::JsonValueBuilder m_builder;
    ReadShape m_shape;
    ElementReader m_elements;
    JsonSax* m_route = nullptr; // the shape of the value under way, or nullptr to skip it
    Target m_target = Target::Skip;
    int m_routeDepth = 0; // containers open in the value under way
};

// Reads the arrays of data kept as JSON into rows, as the parse reads them.
void readKeptData(ParsedBackup& backup, const Json& data)
{
    ElementReader elements;
    for (int i = 0; i < 3; ++i) {
        const auto it = data.find(kArrayKeys[i]);
        if (it == data.end() || !it->is_array())
            continue;
        backup.arrays[std::size_t(i)].isArray = true;
        for (const Json& element : *it)
            elements.add(backup, i, element);
    }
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

std::shared_ptr<ParsedBackup> readBackupFile(const QString& path, WorkProgress* progress)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Could not read " + path + ": " + file.errorString()).toStdString());
    if (file.size() > kBackupMaxBytes) {
        throw std::runtime_error(
            (name + " is larger than " + engine::byteCountText(kBackupMaxBytes) + ", too large for a backup")
                .toStdString());
    }
    if (progress)
        progress->setTotal(file.size());
    auto backup = std::make_shared<ParsedBackup>();
    BackupSax sax(*backup, file.size());
    QString why;
    qint64 counted = 0;
    bool parsed = false;
    try {
        parsed =
            engine::parseBoundedJsonFile(file, sax, &why, engine::JsonLimits{64, kBackupMaxBytes}, [&](qint64 read) {
                if (progress)
                    progress->advance(read - counted);
                counted = read;
            });
    } catch (const TooLargeToKeep& tooLarge) {
        why = tooLarge.why;
    }
    if (!parsed)
        throw std::runtime_error((name + " cannot be read because " + why).toStdString());
    return backup;
}

std::shared_ptr<ParsedBackup> parseBackupText(QByteArrayView utf8, QString* error)
{
    auto backup = std::make_shared<ParsedBackup>();
    BackupSax sax(*backup, utf8.size());
    try {
        if (!engine::parseBoundedJsonEvents(std::string_view(utf8.data(), size_t(utf8.size())), sax, error,
                                            engine::JsonLimits{64, kBackupMaxBytes}))
            return nullptr;
    } catch (const TooLargeToKeep& tooLarge) {
        if (error)
            *error = tooLarge.why;
        return nullptr;
    }
    return backup;
}

bool importParsedBackup(StoreCore& core, ParsedBackup& backup, const QString& currentBuild,
                        const std::function<void(const QString&)>& message, const QString& currentVersion,
                        WorkProgress* progress)
{
    try {
        if (!backup.isObject)
            throw ImportFailure(QStringLiteral("the backup is not a JSON object"));
        const Json& envelope = backup.envelope;

        if (!isOurBackup(envelope)) {
            message(QStringLiteral("Import abandoned: this is not a Brambleworx backup."));
            return false;
        }

        // The versions: a newer backup is refused, an older one told.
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

        // The builds: an older one is told.
        const auto buildIt = envelope.find("build");
        const QString backupBuildText = textForm(buildIt == envelope.end() ? nullptr : &*buildIt);
        if (buildNumber(backupBuildText) < buildNumber(currentBuild)) {
            message(QStringLiteral("Importing older build ") + backupBuildText + QStringLiteral(" into current build ")
                    + currentBuild + QStringLiteral("."));
        }

        // Data kept as JSON is read into rows now, converted first when it is of the first version.
        if (backup.data == ParsedBackup::Data::Json) {
            if (!backup.dataJson.is_object())
                backup.data = ParsedBackup::Data::NotObject;
            else {
                Json data = std::move(backup.dataJson);
                if (backupVersion.major < 2) {
                    try {
                        data = v1BackupToV2Shape(data);
                    } catch (const std::runtime_error& e) {
                        throw ImportFailure(QString::fromUtf8(e.what()));
                    }
                }
                readKeptData(backup, data);
                backup.data = ParsedBackup::Data::Rows;
            }
        }
        if (backup.data != ParsedBackup::Data::Rows)
            throw ImportFailure(QStringLiteral("the backup's \"data\" is not an object"));

        // Three lists of objects, the first not empty.
        for (int i = 0; i < 3; ++i) {
            if (!backup.arrays[std::size_t(i)].isArray)
                throw ImportFailure(QStringLiteral("the backup's ") + quoted(kArrayKeys[i])
                                    + QStringLiteral(" is not a list"));
        }
        if (backup.arrays[0].elements == 0) {
            message(QStringLiteral("Import file contains no lists - not imported."));
            return false;
        }
        for (int i = 0; i < 3; ++i) {
            if (backup.arrays[std::size_t(i)].hasNonObject)
                throw ImportFailure(QStringLiteral("an element of ") + quoted(kArrayKeys[i])
                                    + QStringLiteral(" is not an object"));
        }

        // Every row stamped with the instant of the import; the tasks of lists not in the file left out.
        const QDateTime importInstant = Clock::nowUtc();
        QSet<QString> listIds;
        for (TaskList& list : backup.lists) {
            list.modifiedAtUtc = importInstant;
            listIds.insert(list.id);
        }
        QStringList leftOut;
        std::erase_if(backup.tasks, [&](Task& task) {
            task.modifiedAtUtc = importInstant;
            if (listIds.contains(task.listId))
                return false;
            leftOut << (task.title.isEmpty() ? QStringLiteral("(untitled)") : task.title);
            return true;
        });
        for (RepeatSeries& series : backup.seriess)
            series.modifiedAtUtc = importInstant;

        // One transaction: a failure anywhere, the normalisation included, changes nothing.
        if (progress)
            progress->setTotal(qint64(backup.lists.size() + backup.tasks.size() + backup.seriess.size()));
        int sinceStep = 0;
        const auto counted = [&] {
            if (progress && ++sinceStep == kRowsPerStep) {
                progress->advance(sinceStep);
                sinceStep = 0;
            }
        };
        core.transaction([&] {
            tombstoneAllData(core);
            for (const TaskList& list : backup.lists) {
                core.insert(list.toCompanion(), StoreCore::InsertMode::InsertOrUpdate);
                counted();
            }
            for (const Task& task : backup.tasks) {
                core.insert(task.toCompanion(), StoreCore::InsertMode::InsertOrUpdate);
                counted();
            }
            for (const RepeatSeries& series : backup.seriess) {
                core.insert(series.toCompanion(), StoreCore::InsertMode::InsertOrUpdate);
                counted();
            }
            normaliseMaterialisedSeries(core);
        });

        // The items left out, named.
        if (!leftOut.isEmpty()) {
            QStringList named;
            for (qsizetype i = 0; i < leftOut.size() && i < 3; ++i)
                named << QStringLiteral("\"") + leftOut[i] + QStringLiteral("\"");
            message(QStringLiteral("Left out ") + QString::number(leftOut.size())
                    + QStringLiteral(" item(s) whose list had been deleted: ") + named.join(QStringLiteral(", "))
                    + (leftOut.size() > 3 ? QStringLiteral(" ...") : QString()));
        }
        return true;
    } catch (const WorkProgress::Stopped&) {
        throw;
    } catch (const std::exception& e) {
        message(QStringLiteral("Import failed: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool importDatabaseFromJsonIntoDb(AppDatabase& database, const QString& text, const QString& currentBuild,
                                  const std::function<void(const QString&)>& message, const QString& currentVersion)
{
    QString why;
    const QByteArray utf8 = text.toUtf8();
    const std::shared_ptr<ParsedBackup> backup = parseBackupText(utf8, &why);
    if (!backup) {
        message(QStringLiteral("Import failed: the backup cannot be read because ") + why);
        return false;
    }
    try {
        return importParsedBackup(database.core(), *backup, currentBuild, message, currentVersion);
    } catch (const std::exception& e) {
        message(QStringLiteral("Import failed: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

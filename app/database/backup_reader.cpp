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

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <exception>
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

// A refusal told as it is ("Import abandoned: ..."), with nothing changed.
class Abandoned : public std::runtime_error {
public:
    explicit Abandoned(const QString& text)
        : std::runtime_error(text.toStdString())
        , message(text)
    {
    }
    QString message;
};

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
// Rows of a streamed backup read before they are written.
constexpr std::size_t kBatchRows = 1024;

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

// The read before the import has come to the rows of data it need not hold: the import reads them.
struct ReachedRows {};
// The import meets what it cannot write as it reads (an item before the lists that decide whether it is
// left out, an array given twice, data that must be kept whole): it reads the backup again, held whole.
struct CannotStream {};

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

// Where the elements of the data's arrays go as they are read; counted alike wherever they go.
class ElementSink {
public:
    virtual ~ElementSink() = default;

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
        keep(array, element);
    }

    // The array's key was given again (or the data's): what was read of it before does not count.
    void clear(ParsedBackup& backup, int array)
    {
        drop(backup, array);
        m_rows -= backup.arrays[std::size_t(array)].elements;
        backup.arrays[std::size_t(array)] = ParsedBackup::Array{};
    }

    // The data's rows start, after the envelope's members so far.
    virtual void rowsStart(const ParsedBackup&) {}
    virtual void arrayEnded(int) {}

protected:
    // An element that is an object.
    virtual void keep(int array, const Json& element) = 0;
    virtual void drop(const ParsedBackup& backup, int array) = 0;

private:
    qint64 m_rows = 0; // the elements of the three arrays read
};

// Holds each element as a row, read as the import reads it (the modification time is set at the import).
class ElementReader final : public ElementSink {
public:
    explicit ElementReader(ParsedBackup& backup)
        : m_backup(backup)
    {
    }

protected:
    void keep(int array, const Json& element) override
    {
        const QDateTime unset;
        switch (array) {
        case 0:
            m_backup.lists.push_back(BackupRows::list(element, unset));
            break;
        case 1: {
            Task task = BackupRows::task(element, unset);
            m_listIds.share(task.listId);
            m_seriesIds.share(task.seriesId);
            m_backup.tasks.push_back(std::move(task));
            break;
        }
        default:
            m_backup.seriess.push_back(BackupRows::series(element, unset));
        }
    }

    void drop(const ParsedBackup&, int array) override
    {
        if (array == 0)
            m_backup.lists.clear();
        else if (array == 1)
            m_backup.tasks.clear();
        else
            m_backup.seriess.clear();
    }

private:
    ParsedBackup& m_backup;
    SharedTexts m_listIds;
    SharedTexts m_seriesIds;
};

// The items left out because their list is not in the file: how many, and the first three named.
struct LeftOut {
    void add(const Task& task)
    {
        if (++count <= 3)
            named << (task.title.isEmpty() ? QStringLiteral("(untitled)") : task.title);
    }
    qsizetype count = 0;
    QStringList named;
};

// Writes each element as the import writes it, in batches, as it is read: stamped with the instant of the
// import, an item of a list not in the file left out. A failed write is kept for the import to tell once
// the file has been read (as if it had come after the read, as it did when the read came first), and
// nothing more is written. Rows are written only while writes may count: not once the envelope before the
// data already refuses the backup.
class BatchWriter final : public ElementSink {
public:
    BatchWriter(StoreCore& core, const std::function<bool(const ParsedBackup&)>& refused)
        : m_core(core)
        , m_instant(Clock::nowUtc())
        , m_refused(refused)
    {
    }

    void rowsStart(const ParsedBackup& backup) override { m_writing = !m_refused(backup); }

    void arrayEnded(int array) override
    {
        flush();
        if (array == 0)
            m_listsRead = true;
    }

    // Whether every row was handed to the store (none skipped on an early refusal).
    bool wroteAll() const { return !m_skipped; }
    // Rethrows the failure of a write, if any.
    void throwFailure() const
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }
    const LeftOut& leftOut() const { return m_leftOut; }

protected:
    void keep(int array, const Json& element) override
    {
        switch (array) {
        case 0: {
            TaskList list = BackupRows::list(element, m_instant);
            m_listIds.insert(list.id);
            m_lists.push_back(std::move(list));
            break;
        }
        case 1: {
            if (!m_listsRead)
                throw CannotStream{};
            m_tasksRead = true;
            Task task = BackupRows::task(element, m_instant);
            if (m_listIds.contains(task.listId))
                m_tasks.push_back(std::move(task));
            else
                m_leftOut.add(task);
            break;
        }
        default:
            m_seriess.push_back(BackupRows::series(element, m_instant));
        }
        if (m_lists.size() + m_tasks.size() + m_seriess.size() >= kBatchRows)
            flush();
    }

    void drop(const ParsedBackup& backup, int array) override
    {
        // Rows written cannot be taken back one array at a time.
        if (backup.arrays[std::size_t(array)].elements > 0 || (array == 0 && m_tasksRead))
            throw CannotStream{};
        if (array == 0) {
            m_listsRead = false;
            m_listIds.clear();
        }
    }

private:
    void flush()
    {
        if (!m_writing)
            m_skipped |= !m_lists.empty() || !m_tasks.empty() || !m_seriess.empty();
        else if (!m_failure) {
            try {
                for (const TaskList& list : m_lists)
                    m_core.insert(list.toCompanion(), StoreCore::InsertMode::InsertOrUpdate);
                for (const Task& task : m_tasks)
                    m_core.insert(task.toCompanion(), StoreCore::InsertMode::InsertOrUpdate);
                for (const RepeatSeries& series : m_seriess)
                    m_core.insert(series.toCompanion(), StoreCore::InsertMode::InsertOrUpdate);
            } catch (const std::exception&) {
                m_failure = std::current_exception();
            }
        }
        m_lists.clear();
        m_tasks.clear();
        m_seriess.clear();
    }

    StoreCore& m_core;
    const QDateTime m_instant;
    const std::function<bool(const ParsedBackup&)>& m_refused;
    bool m_writing = true;
    bool m_skipped = false;
    std::exception_ptr m_failure;
    bool m_listsRead = false; // the lists' array has ended: an item's list is known
    bool m_tasksRead = false;
    QSet<QString> m_listIds;
    LeftOut m_leftOut;
    std::vector<TaskList> m_lists;
    std::vector<Task> m_tasks;
    std::vector<RepeatSeries> m_seriess;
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

// How far a read goes and where the rows go.
enum class ReadMode {
    Head, // the read before the import: it ends where the rows of data it need not keep start
    Hold, // every row held
    Write, // the import's: the rows handed to its writer; data that must be kept whole cannot be streamed
};

// Reads a backup from the parser's events, keeping only what the import reads (ReadShape). Of the envelope
// that is "appName", "version" and "build". The data of a backup whose version (2 or later) came before it
// is read element by element, each element parsed on its own and handed to the sink; any other data is
// kept as parsed JSON, at most kBackupKeptJsonMaxRows rows of it.
class BackupSax final : public engine::JsonSax {
public:
    BackupSax(ParsedBackup& out, qint64 textBytes, ElementSink& elements, ReadMode mode)
        : m_out(out)
        , m_textBytes(textBytes)
        , m_mode(mode)
        , m_elements(elements)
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
                if (m_mode == ReadMode::Head)
                    throw ReachedRows{};
                m_elements.rowsStart(m_out);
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
        if (!m_levels.empty()) {
            if (m_levels.back().level == Level::Array)
                m_elements.arrayEnded(m_levels.back().array);
            m_levels.pop_back();
        }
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
                if (m_mode == ReadMode::Write)
                    throw CannotStream{};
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
    ReadMode m_mode;
    std::vector<Open> m_levels;
    std::string m_key;
    engine::JsonValueBuilder m_builder;
    ReadShape m_shape;
    ElementSink& m_elements;
    JsonSax* m_route = nullptr; // the shape of the value under way, or nullptr to skip it
    Target m_target = Target::Skip;
    int m_routeDepth = 0; // containers open in the value under way
};

// Reads the arrays of data kept as JSON into rows, as the parse reads them.
void readKeptData(ParsedBackup& backup, const Json& data)
{
    ElementReader elements(backup);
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

namespace {

// Opens a backup file no larger than a backup may be.
std::unique_ptr<QFile> openBackupFile(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw BackupReadFailure(("Could not read " + path + ": " + file->errorString()).toStdString());
    if (file->size() > kBackupMaxBytes) {
        throw BackupReadFailure((QFileInfo(path).fileName() + " is larger than "
                                 + engine::byteCountText(kBackupMaxBytes) + ", too large for a backup")
                                    .toStdString());
    }
    return file;
}

// Parses a backup's text from `device` into `out` in the given mode; what() of a failure names `name`.
// progress (optional) counts the bytes read.
void parseBackup(QIODevice& device, const QString& name, ParsedBackup& out, ElementSink& elements, ReadMode mode,
                 WorkProgress* progress)
{
    BackupSax sax(out, device.size(), elements, mode);
    QString why;
    qint64 counted = 0;
    bool parsed = false;
    try {
        parsed =
            engine::parseBoundedJsonFile(device, sax, &why, engine::JsonLimits{64, kBackupMaxBytes}, [&](qint64 read) {
                if (progress)
                    progress->advance(read - counted);
                counted = read;
            });
    } catch (const TooLargeToKeep& tooLarge) {
        why = tooLarge.why;
    }
    if (!parsed)
        throw BackupReadFailure((name + " cannot be read because " + why).toStdString());
}

// Reads a streamed backup's source again, from its start, into `out`.
void readSourceAgain(const ParsedBackup& backup, ParsedBackup& out, ElementSink& elements, ReadMode mode,
                     WorkProgress* progress)
{
    if (backup.path.isEmpty()) {
        QBuffer buffer;
        buffer.setData(backup.text);
        buffer.open(QIODevice::ReadOnly);
        parseBackup(buffer, QStringLiteral("the backup"), out, elements, mode, progress);
    } else {
        const std::unique_ptr<QFile> file = openBackupFile(backup.path);
        parseBackup(*file, backup.name, out, elements, mode, progress);
    }
}

// What the envelope tells before the data is read: the backup's version and the messages that tell an
// older version or build. Throws ImportFailure or Abandoned, in the order the checks are made.
struct EnvelopeVerdict {
    SemanticVersion version;
    QStringList told;
};

EnvelopeVerdict checkEnvelope(const ParsedBackup& backup, const QString& currentBuild, const QString& currentVersion)
{
    if (!backup.isObject)
        throw ImportFailure(QStringLiteral("the backup is not a JSON object"));
    const Json& envelope = backup.envelope;
    if (!isOurBackup(envelope))
        throw Abandoned(QStringLiteral("Import abandoned: this is not a Brambleworx backup."));

    // The versions: a newer backup is refused, an older one told.
    const auto versionIt = envelope.find("version");
    if (versionIt == envelope.end() || !versionIt->is_string())
        throw ImportFailure(QStringLiteral("the backup has no version"));
    const QString backupVersionText = engine::utf8Text(versionIt->get_ref<const std::string&>());
    EnvelopeVerdict verdict{versionOf(backupVersionText, QStringLiteral("the backup's")), {}};
    const SemanticVersion runningVersion = versionOf(currentVersion, QStringLiteral("the running"));
    const int order = verdict.version.compare(runningVersion);
    if (order > 0) {
        throw Abandoned(QStringLiteral("Import abandoned: backup is for a newer version (") + backupVersionText
                        + QStringLiteral(")."));
    }
    if (order < 0) {
        verdict.told << QStringLiteral("Importing a ") + backupVersionText + QStringLiteral(" backup into ")
                            + currentVersion + QStringLiteral(".");
    }

    // The builds: an older one is told.
    const auto buildIt = envelope.find("build");
    const QString backupBuildText = textForm(buildIt == envelope.end() ? nullptr : &*buildIt);
    if (buildNumber(backupBuildText) < buildNumber(currentBuild)) {
        verdict.told << QStringLiteral("Importing older build ") + backupBuildText
                            + QStringLiteral(" into current build ") + currentBuild + QStringLiteral(".");
    }
    return verdict;
}

// The data read into rows: three lists of objects, the first not empty. Throws ImportFailure or Abandoned.
void checkArrays(const ParsedBackup& backup)
{
    if (backup.data != ParsedBackup::Data::Rows)
        throw ImportFailure(QStringLiteral("the backup's \"data\" is not an object"));
    for (int i = 0; i < 3; ++i) {
        if (!backup.arrays[std::size_t(i)].isArray)
            throw ImportFailure(QStringLiteral("the backup's ") + quoted(kArrayKeys[i])
                                + QStringLiteral(" is not a list"));
    }
    if (backup.arrays[0].elements == 0)
        throw Abandoned(QStringLiteral("Import file contains no lists - not imported."));
    for (int i = 0; i < 3; ++i) {
        if (backup.arrays[std::size_t(i)].hasNonObject)
            throw ImportFailure(QStringLiteral("an element of ") + quoted(kArrayKeys[i])
                                + QStringLiteral(" is not an object"));
    }
}

void tellLeftOut(const LeftOut& leftOut, const std::function<void(const QString&)>& message)
{
    if (leftOut.count == 0)
        return;
    QStringList named;
    for (const QString& title : leftOut.named)
        named << QStringLiteral("\"") + title + QStringLiteral("\"");
    message(QStringLiteral("Left out ") + QString::number(leftOut.count)
            + QStringLiteral(" item(s) whose list had been deleted: ") + named.join(QStringLiteral(", "))
            + (leftOut.count > 3 ? QStringLiteral(" ...") : QString()));
}

// Imports a backup whose rows are held (or its data kept as JSON).
bool importHeld(StoreCore& core, ParsedBackup& backup, const QString& currentBuild,
                const std::function<void(const QString&)>& message, const QString& currentVersion,
                WorkProgress* progress)
{
    const EnvelopeVerdict verdict = checkEnvelope(backup, currentBuild, currentVersion);
    for (const QString& told : verdict.told)
        message(told);

    // Data kept as JSON is read into rows now, converted first when it is of the first version.
    if (backup.data == ParsedBackup::Data::Json) {
        if (!backup.dataJson.is_object())
            backup.data = ParsedBackup::Data::NotObject;
        else {
            Json data = std::move(backup.dataJson);
            if (verdict.version.major < 2) {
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
    checkArrays(backup);

    // Every row stamped with the instant of the import; the tasks of lists not in the file left out.
    const QDateTime importInstant = Clock::nowUtc();
    QSet<QString> listIds;
    for (TaskList& list : backup.lists) {
        list.modifiedAtUtc = importInstant;
        listIds.insert(list.id);
    }
    LeftOut leftOut;
    std::erase_if(backup.tasks, [&](Task& task) {
        task.modifiedAtUtc = importInstant;
        if (listIds.contains(task.listId))
            return false;
        leftOut.add(task);
        return true;
    });
    for (RepeatSeries& series : backup.seriess)
        series.modifiedAtUtc = importInstant;

    // One transaction: a failure anywhere, the normalisation included, changes nothing. The rows count on
    // from what a read before has counted.
    if (progress)
        progress->setTotal(progress->done()
                           + qint64(backup.lists.size() + backup.tasks.size() + backup.seriess.size()));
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
    tellLeftOut(leftOut, message);
    return true;
}

// Imports a streamed backup, its rows written in batches as they are read, in the one transaction. The
// checks and their messages come once the whole source has been read, as they came after a read of the
// whole before: a read failure first, then the envelope's checks, the data's, and a failed write last.
// Throws CannotStream (nothing changed) when the rows cannot be written as they are read.
bool importStreamed(StoreCore& core, const ParsedBackup& backup, const QString& currentBuild,
                    const std::function<void(const QString&)>& message, const QString& currentVersion,
                    WorkProgress* progress)
{
    const std::function<bool(const ParsedBackup&)> refusedEarly = [&](const ParsedBackup& sofar) {
        try {
            checkEnvelope(sofar, currentBuild, currentVersion);
            return false;
        } catch (const std::exception&) {
            return true;
        }
    };
    LeftOut leftOut;
    core.transaction([&] {
        tombstoneAllData(core);
        ParsedBackup read;
        BatchWriter writer(core, refusedEarly);
        readSourceAgain(backup, read, writer, ReadMode::Write, progress);
        const EnvelopeVerdict verdict = checkEnvelope(read, currentBuild, currentVersion);
        // Rows left unwritten on an envelope that refused until a later member changed it.
        if (!writer.wroteAll())
            throw CannotStream{};
        for (const QString& told : verdict.told)
            message(told);
        checkArrays(read);
        writer.throwFailure();
        normaliseMaterialisedSeries(core);
        leftOut = writer.leftOut();
    });
    tellLeftOut(leftOut, message);
    return true;
}

} // namespace

std::shared_ptr<ParsedBackup> readBackupFile(const QString& path, WorkProgress* progress)
{
    const std::unique_ptr<QFile> file = openBackupFile(path);
    if (progress)
        progress->setTotal(file->size());
    auto backup = std::make_shared<ParsedBackup>();
    ElementReader elements(*backup);
    try {
        parseBackup(*file, QFileInfo(path).fileName(), *backup, elements, ReadMode::Head, progress);
    } catch (const ReachedRows&) {
        backup->data = ParsedBackup::Data::Streamed;
        backup->path = path;
        backup->name = QFileInfo(path).fileName();
    }
    return backup;
}

std::shared_ptr<ParsedBackup> parseBackupText(QByteArrayView utf8, QString* error)
{
    auto backup = std::make_shared<ParsedBackup>();
    ElementReader elements(*backup);
    BackupSax sax(*backup, utf8.size(), elements, ReadMode::Head);
    try {
        if (!engine::parseBoundedJsonEvents(std::string_view(utf8.data(), size_t(utf8.size())), sax, error,
                                            engine::JsonLimits{64, kBackupMaxBytes}))
            return nullptr;
    } catch (const TooLargeToKeep& tooLarge) {
        if (error)
            *error = tooLarge.why;
        return nullptr;
    } catch (const ReachedRows&) {
        backup->data = ParsedBackup::Data::Streamed;
        backup->text = utf8.toByteArray();
    }
    return backup;
}

bool importParsedBackup(StoreCore& core, ParsedBackup& backup, const QString& currentBuild,
                        const std::function<void(const QString&)>& message, const QString& currentVersion,
                        WorkProgress* progress)
{
    try {
        if (backup.data != ParsedBackup::Data::Streamed)
            return importHeld(core, backup, currentBuild, message, currentVersion, progress);
        const qint64 size = backup.path.isEmpty() ? backup.text.size() : QFileInfo(backup.path).size();
        if (progress)
            progress->setTotal(progress->done() + size);
        try {
            return importStreamed(core, backup, currentBuild, message, currentVersion, progress);
        } catch (const CannotStream&) {
        }
        // Read again and held whole, as before the rows were streamed.
        if (progress)
            progress->setTotal(progress->done() + size);
        ParsedBackup held;
        ElementReader elements(held);
        readSourceAgain(backup, held, elements, ReadMode::Hold, progress);
        return importHeld(core, held, currentBuild, message, currentVersion, progress);
    } catch (const WorkProgress::Stopped&) {
        throw;
    } catch (const BackupReadFailure&) {
        throw;
    } catch (const Abandoned& abandoned) {
        message(abandoned.message);
        return false;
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

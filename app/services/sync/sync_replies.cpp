#include "services/sync/sync_replies.h"

#include "engine/bounded_json.h"
#include "engine/utf8_text.h"
#include "services/net/auth_api_exception.h"
#include "services/sync/sync_wire.h"

#include <array>
#include <string>

using Json = nlohmann::ordered_json;

namespace {

const QString kUnreachable = QStringLiteral("Could not reach the server.");

// The whole body as UTF-8, without a byte order mark.
QByteArray wholeText(const HttpReply& reply)
{
    const QByteArray text = reply.utf8()->readAll();
    static const QByteArray bom("\xEF\xBB\xBF");
    return text.startsWith(bom) ? text.mid(bom.size()) : text;
}

// Throws for a status other than 2xx.
void requireSuccess(const HttpReply& reply)
{
    if (reply.status >= 200 && reply.status <= 299)
        return;
    if (reply.status == 502 || reply.status == 503 || reply.status == 504)
        throw AuthApiException(reply.status, kUnreachable);
    const QByteArray utf8 = wholeText(reply);
    const std::optional<Json> parsed =
        engine::parseBoundedJson(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (parsed && parsed->is_object()) {
        auto error = parsed->find("error");
        if (error != parsed->end() && error->is_string())
            throw AuthApiException(reply.status, engine::utf8Text(error->get_ref<const std::string&>()));
    }
    throw AuthApiException(reply.status,
                           QStringLiteral("Sync failed (") + QString::number(reply.status) + QStringLiteral(")"));
}

[[noreturn]] void notJson(const QString& why)
{
    throw unexpectedResponse(QStringLiteral("not JSON, because ") + why);
}

// The members of a pull reply that are read; any other is passed over.
enum class Member { Other, Lists, Tasks, Series, Cursor };

Member memberOf(const std::string& key)
{
    if (key == "taskLists")
        return Member::Lists;
    if (key == "tasks")
        return Member::Tasks;
    if (key == "repeatSeries")
        return Member::Series;
    if (key == "cursor")
        return Member::Cursor;
    return Member::Other;
}

// Reads a pull reply from the parser's events: the three arrays' rows, each built as a small value and
// converted once it closes, and the cursor. A member given twice counts with its last value, as for a parsed
// object. A row that cannot be read is noted (the first of each array) and the rest of its array passed over;
// the parse goes on, so that a text that is not JSON is told as such first.
class PullReader final : public engine::JsonSax {
public:
    explicit PullReader(PulledReply& reply)
        : m_reply(reply)
    {
    }

    // The first row error, in the order lists, tasks, series.
    std::optional<std::string> firstError() const
    {
        for (const std::optional<std::string>& error : m_errors) {
            if (error)
                return error;
        }
        return std::nullopt;
    }

    bool null() override { return m_building ? m_row.null() : scalar(Json(nullptr)); }
    bool boolean(bool value) override { return m_building ? m_row.boolean(value) : scalar(Json(value)); }
    bool number_integer(number_integer_t value) override
    {
        return m_building ? m_row.number_integer(value) : scalar(Json(value));
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        return m_building ? m_row.number_unsigned(value) : scalar(Json(value));
    }
    bool number_float(number_float_t value, const string_t& text) override
    {
        return m_building ? m_row.number_float(value, text) : scalar(Json(value));
    }
    bool string(string_t& value) override { return m_building ? m_row.string(value) : scalar(Json(value)); }
    bool binary(binary_t& value) override { return m_building ? m_row.binary(value) : scalar(Json::binary(value)); }
    bool start_object(std::size_t elements) override { return open(true, elements); }
    bool start_array(std::size_t elements) override { return open(false, elements); }
    bool end_object() override { return close(true); }
    bool end_array() override { return close(false); }
    bool key(string_t& key) override
    {
        if (m_building)
            return m_row.key(key);
        if (m_depth == 1)
            m_member = memberOf(key);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool scalar(const Json& value)
    {
        if (m_depth == 1 && m_topIsObject)
            memberValue(&value);
        else if (m_depth == 2 && m_rows != Member::Other)
            takeRow(value);
        return true;
    }

    bool open(bool object, std::size_t elements)
    {
        if (!m_building) {
            if (m_depth == 0) {
                m_topIsObject = object;
            } else if (m_depth == 1 && m_topIsObject) {
                memberValue(nullptr, !object);
            } else if (m_depth == 2 && m_rows != Member::Other) {
                m_building = true;
                m_row.reset();
            }
        }
        ++m_depth;
        if (!m_building)
            return true;
        return object ? m_row.start_object(elements) : m_row.start_array(elements);
    }

    bool close(bool object)
    {
        --m_depth;
        if (m_building) {
            const bool ok = object ? m_row.end_object() : m_row.end_array();
            if (m_row.isComplete()) {
                m_building = false;
                takeRow(m_row.value());
            }
            return ok;
        }
        if (m_depth == 1)
            m_rows = Member::Other; // the member's value has closed
        return true;
    }

    // A member's value: a scalar (`value`), or the opening of a container (an array when `array`). A member
    // read again starts afresh.
    void memberValue(const Json* value, bool array = false)
    {
        if (m_member == Member::Cursor) {
            m_reply.cursor = value ? truncatedInteger(*value) : std::nullopt;
            return;
        }
        if (m_member == Member::Other)
            return;
        const std::size_t table = index(m_member);
        m_errors[table].reset();
        bool& held = m_member == Member::Lists   ? m_reply.rows.held.lists
                     : m_member == Member::Tasks ? m_reply.rows.held.tasks
                                                 : m_reply.rows.held.series;
        clearRows(m_member);
        held = !(value && value->is_null());
        if (value ? !value->is_null() : !array) {
            const char* key = m_member == Member::Lists   ? "taskLists"
                              : m_member == Member::Tasks ? "tasks"
                                                          : "repeatSeries";
            m_errors[table] = std::string("\"") + key + "\" is not an array";
        }
        if (!value && array)
            m_rows = m_member;
    }

    static std::size_t index(Member member) { return member == Member::Lists ? 0 : member == Member::Tasks ? 1 : 2; }

    void clearRows(Member member)
    {
        switch (member) {
        case Member::Lists:
            m_reply.rows.lists = {};
            break;
        case Member::Tasks:
            m_reply.rows.tasks = {};
            break;
        case Member::Series:
            m_reply.rows.series = {};
            break;
        default:
            break;
        }
    }

    void takeRow(const Json& row)
    {
        std::optional<std::string>& error = m_errors[index(m_rows)];
        if (error)
            return;
        try {
            switch (m_rows) {
            case Member::Lists:
                m_reply.rows.lists.push_back(sync_wire::listFromJson(row));
                break;
            case Member::Tasks:
                m_reply.rows.tasks.push_back(sync_wire::taskFromJson(row));
                break;
            case Member::Series:
                m_reply.rows.series.push_back(sync_wire::seriesFromJson(row));
                break;
            default:
                break;
            }
        } catch (const SyncWireError& e) {
            error = e.what();
            clearRows(m_rows); // the reply fails: what was read of the array is not needed
        }
    }

    PulledReply& m_reply;
    int m_depth = 0; // containers open
    bool m_topIsObject = false;
    Member m_member = Member::Other; // the top object's member being read
    Member m_rows = Member::Other; // the array of rows being read
    bool m_building = false; // a row is being built
    engine::JsonValueBuilder m_row;
    std::array<std::optional<std::string>, 3> m_errors;
};

} // namespace

Json readReplyObject(const HttpReply& reply)
{
    requireSuccess(reply);
    const QByteArray utf8 = wholeText(reply);
    if (utf8.isEmpty())
        return Json::object();
    QString why;
    std::optional<Json> parsed =
        engine::parseBoundedJson(std::string_view(utf8.constData(), size_t(utf8.size())), &why);
    if (!parsed)
        notJson(why);
    return parsed->is_object() ? std::move(*parsed) : Json::object();
}

PulledReply readPullReply(const HttpReply& reply, WorkProgress* progress)
{
    requireSuccess(reply);
    PulledReply pulled;
    pulled.rows.held = SyncTables{false, false, false};
    const std::unique_ptr<QIODevice> text = reply.utf8();
    if (text->size() == 0)
        return pulled;
    if (progress)
        progress->setTotal(text->size());
    PullReader reader(pulled);
    qint64 counted = 0;
    const std::function<void(qint64)> onRead = [&](qint64 bytesRead) {
        if (progress)
            progress->advance(bytesRead - std::exchange(counted, bytesRead));
    };
    QString why;
    if (!engine::parseBoundedJsonFile(*text, reader, &why, engine::JsonLimits(), onRead))
        notJson(why);
    if (const std::optional<std::string> error = reader.firstError())
        throw unexpectedResponse(QString::fromStdString(*error));
    return pulled;
}

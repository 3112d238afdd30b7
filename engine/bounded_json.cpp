#include "bounded_json.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

namespace {

struct TooDeep {};

using Json = nlohmann::ordered_json;

// Builds the parsed value as the library's own builder does, but in time linear in the number of keys: the
// ordered object type finds a key by a scan, so inserting each key through it is quadratic in an object's
// size. Keys are appended as they come; a key given twice is resolved when its object closes, as the
// library resolves it (first place, last value). Counts the nesting of containers as they open.
class OrderedDomBuilder {
public:
    OrderedDomBuilder(Json& root, int maxDepth)
        : m_root(root)
        , m_maxDepth(maxDepth)
    {
    }

    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(Json::number_integer_t value) { return add(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return add(value); }
    bool string(Json::string_t& value) { return add(value); }
    bool binary(Json::binary_t& value) { return add(Json::binary(value)); }

    bool start_object(std::size_t)
    {
        enter();
        m_open.push_back(add(Json::object()));
        return true;
    }
    bool key(Json::string_t& key)
    {
        Container& members = *m_open.back()->get_ptr<Json::object_t*>();
        members.emplace_back(key, nullptr);
        m_member = &members.back().second;
        return true;
    }
    bool end_object()
    {
        resolveRepeatedKeys(*m_open.back()->get_ptr<Json::object_t*>());
        m_open.pop_back();
        --m_depth;
        return true;
    }
    bool start_array(std::size_t)
    {
        enter();
        m_open.push_back(add(Json::array()));
        return true;
    }
    bool end_array()
    {
        m_open.pop_back();
        --m_depth;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error)
    {
        m_error = error.what();
        return false;
    }
    const std::string& error() const { return m_error; }

private:
    using Container = Json::object_t::Container;

    void enter()
    {
        if (++m_depth > m_maxDepth)
            throw TooDeep{};
    }

    template <class Value>
    Json* add(Value&& value)
    {
        if (m_open.empty()) {
            m_root = Json(std::forward<Value>(value));
            return &m_root;
        }
        Json& parent = *m_open.back();
        if (parent.is_array()) {
            Json::array_t& items = *parent.get_ptr<Json::array_t*>();
            items.emplace_back(std::forward<Value>(value));
            return &items.back();
        }
        *m_member = Json(std::forward<Value>(value));
        return m_member;
    }

    static void resolveRepeatedKeys(Json::object_t& object)
    {
        Container& members = object;
        if (!hasRepeatedKey(members))
            return;
        Container unique;
        std::unordered_map<std::string_view, std::size_t> placeOf;
        for (auto& [key, value] : members) {
            const auto [place, isNew] = placeOf.try_emplace(key, unique.size());
            if (isNew)
                unique.emplace_back(key, std::move(value));
            else
                unique[place->second].second = std::move(value);
        }
        members.swap(unique);
    }

    static bool hasRepeatedKey(const Container& members)
    {
        constexpr std::size_t kScanned = 8;
        if (members.size() <= kScanned) {
            for (std::size_t i = 1; i < members.size(); ++i) {
                for (std::size_t j = 0; j < i; ++j) {
                    if (members[i].first == members[j].first)
                        return true;
                }
            }
            return false;
        }
        std::unordered_set<std::string_view> seen;
        seen.reserve(members.size());
        for (const auto& member : members) {
            if (!seen.insert(member.first).second)
                return true;
        }
        return false;
    }

    Json& m_root;
    int m_maxDepth;
    int m_depth = 0;
    std::vector<Json*> m_open;
    Json* m_member = nullptr;
    std::string m_error;
};

// The parser's message without its tag, and short: it quotes the last token read, which may be a whole
// unterminated string of a huge file.
QString parserMessage(const char* what)
{
    constexpr qsizetype kLongest = 160;
    QString text = QString::fromUtf8(what);
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype end = text.indexOf(QLatin1String("] "));
        if (end > 0)
            text = text.mid(end + 2);
    }
    if (text.size() > kLongest)
        text = text.left(kLongest) + QStringLiteral("…");
    return text;
}

} // namespace

std::optional<nlohmann::ordered_json> parseBoundedJson(std::string_view text, QString* error, JsonLimits limits)
{
    const auto fail = [&](const QString& why) -> std::optional<nlohmann::ordered_json> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (qint64(text.size()) > limits.maxBytes)
        return fail(QStringLiteral("it is larger than %1").arg(byteCountText(limits.maxBytes)));

    // The parser keeps its nesting on the heap; the builder stops it at the first container past the
    // limit, before anything that deep is built. (A parse callback would do the same, but it searches
    // every finished container's parent for discarded values: quadratic in the length of an array.)
    try {
        Json result;
        OrderedDomBuilder builder(result, limits.maxDepth);
        if (!Json::sax_parse(text.begin(), text.end(), &builder))
            return fail(QStringLiteral("it is not valid JSON (%1)").arg(parserMessage(builder.error().c_str())));
        return result;
    } catch (const TooDeep&) {
        return fail(QStringLiteral("it nests deeper than %1 levels").arg(limits.maxDepth));
    } catch (const Json::exception& e) {
        return fail(QStringLiteral("it is not valid JSON (%1)").arg(parserMessage(e.what())));
    }
}

std::optional<nlohmann::ordered_json> parseBoundedJsonText(const QString& text, QString* error, JsonLimits limits)
{
    const QByteArray utf8 = text.toUtf8();
    return parseBoundedJson(std::string_view(utf8.constData(), std::size_t(utf8.size())), error, limits);
}

QString byteCountText(qint64 bytes)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    if (bytes > 0 && bytes % mebibyte == 0)
        return QStringLiteral("%1 MB").arg(bytes / mebibyte);
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace engine

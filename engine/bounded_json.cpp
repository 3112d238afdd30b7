#include "bounded_json.h"

#include "utf8_text.h"

#include <QIODevice>

#include <cstring>
#include <istream>
#include <streambuf>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

namespace {

struct TooDeep {};

// A read that failed part of the way: its cause, for the "because" clause.
struct ReadFailure {
    QString cause;
};

using Json = nlohmann::ordered_json;
using Container = Json::object_t::Container;

bool hasRepeatedKey(const Container& members)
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

// A key given twice: first place, last value.
void resolveRepeatedKeys(Json::object_t& object)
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

// Passes every event on to the target, counting the nesting of containers as they open: the parser keeps
// its nesting on the heap, and this stops it at the first container past the limit, before anything that
// deep is built. (A parse callback would do the same, but it searches every finished container's parent
// for discarded values: quadratic in the length of an array.)
template <class Target>
class DepthLimit final : public JsonSax {
public:
    DepthLimit(Target& target, int maxDepth)
        : m_target(target)
        , m_maxDepth(maxDepth)
    {
    }

    bool null() override { return m_target.null(); }
    bool boolean(bool value) override { return m_target.boolean(value); }
    bool number_integer(number_integer_t value) override { return m_target.number_integer(value); }
    bool number_unsigned(number_unsigned_t value) override { return m_target.number_unsigned(value); }
    bool number_float(number_float_t value, const string_t& text) override
    {
        return m_target.number_float(value, text);
    }
    bool string(string_t& value) override { return m_target.string(value); }
    bool binary(binary_t& value) override { return m_target.binary(value); }
    bool start_object(std::size_t elements) override
    {
        enter();
        return m_target.start_object(elements);
    }
    bool key(string_t& key) override { return m_target.key(key); }
    bool end_object() override
    {
        --m_depth;
        return m_target.end_object();
    }
    bool start_array(std::size_t elements) override
    {
        enter();
        return m_target.start_array(elements);
    }
    bool end_array() override
    {
        --m_depth;
        return m_target.end_array();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override
    {
        m_error = error.what();
        return false;
    }
    const std::string& error() const { return m_error; }

private:
    void enter()
    {
        if (++m_depth > m_maxDepth)
            throw TooDeep{};
    }

    Target& m_target;
    int m_maxDepth;
    int m_depth = 0;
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

// A file's text in pieces for the parser, each piece valid UTF-8: a character cut by the end of a piece
// waits for the next one, and a piece with malformed bytes is decoded and encoded again, which replaces
// them as a QString would. White space between tokens is cut to kLongestSpace characters: the parser keeps
// every character it reads between two texts or numbers, so a file padded with spaces would otherwise be
// held whole. The pieces are small, so that onRead (which may stop the parse) is called often.
class Utf8FileBuffer final : public std::streambuf {
public:
    Utf8FileBuffer(QIODevice& file, const std::function<void(qint64)>& onRead)
        : m_file(file)
        , m_onRead(onRead)
    {
    }

protected:
    int_type underflow() override
    {
        while (true) {
            if (gptr() < egptr())
                return traits_type::to_int_type(*gptr());
            if (m_ended)
                return traits_type::eof();
            fill();
        }
    }

private:
    static constexpr qint64 kPiece = 64 * 1024;
    static constexpr int kLongestSpace = 64;

    void fill()
    {
        m_raw.resize(m_carried + kPiece);
        const qint64 read = m_file.read(m_raw.data() + m_carried, kPiece);
        if (read < 0)
            throw ReadFailure{m_file.errorString()};
        m_total += read;
        m_ended = read == 0;
        qsizetype size = m_carried + read;
        m_raw.resize(size);
        // Up to three bytes of a character begun at the end wait for the rest of it.
        qsizetype complete = size;
        if (!m_ended)
            complete = size - incompleteTail(m_raw);
        const QByteArrayView piece(m_raw.constData(), complete);
        m_text.clear();
        if (piece.isValidUtf8())
            keepText(piece);
        else
            keepText(utf8Text(piece).toUtf8());
        m_carried = size - complete;
        std::memmove(m_raw.data(), m_raw.constData() + complete, std::size_t(m_carried));
        setg(m_text.data(), m_text.data(), m_text.data() + m_text.size());
        if (m_onRead)
            m_onRead(m_total);
    }

    // Appends the piece to m_text, white space outside texts cut (texts are followed across pieces).
    void keepText(QByteArrayView piece)
    {
        const std::size_t start = m_text.size();
        m_text.resize(start + std::size_t(piece.size()));
        char* out = m_text.data() + start;
        for (const char c : piece) {
            if (m_inText) {
                if (m_escaped)
                    m_escaped = false;
                else if (c == '\\')
                    m_escaped = true;
                else if (c == '"')
                    m_inText = false;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                if (++m_spaces > kLongestSpace)
                    continue;
            } else {
                m_spaces = 0;
                m_inText = c == '"';
            }
            *out++ = c;
        }
        m_text.resize(std::size_t(out - m_text.data()));
    }

    // The bytes at the end of `bytes` that begin a character without finishing it.
    static qsizetype incompleteTail(const QByteArray& bytes)
    {
        const qsizetype size = bytes.size();
        for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
            const auto byte = static_cast<unsigned char>(bytes[size - back]);
            if ((byte & 0xC0) == 0x80)
                continue; // a continuation byte: look further back
            const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return length > back ? back : 0;
        }
        return 0;
    }

    QIODevice& m_file;
    const std::function<void(qint64)>& m_onRead;
    QByteArray m_raw;
    qsizetype m_carried = 0;
    std::vector<char> m_text;
    qint64 m_total = 0;
    bool m_ended = false;
    bool m_inText = false;
    bool m_escaped = false;
    int m_spaces = 0; // white space read since the last other character outside a text
};

template <class Input, class Target>
bool parseUnderLimits(Input&& input, Target& target, QString* error, int maxDepth)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    DepthLimit<Target> limited(target, maxDepth);
    try {
        if (!Json::sax_parse(std::forward<Input>(input), &limited))
            return fail(QStringLiteral("it is not valid JSON (%1)").arg(parserMessage(limited.error().c_str())));
        return true;
    } catch (const TooDeep&) {
        return fail(QStringLiteral("it nests deeper than %1 levels").arg(maxDepth));
    } catch (const ReadFailure& failure) {
        return fail(QStringLiteral("it could not be read (%1)").arg(failure.cause));
    } catch (const Json::exception& e) {
        return fail(QStringLiteral("it is not valid JSON (%1)").arg(parserMessage(e.what())));
    }
}

QString tooLarge(const JsonLimits& limits)
{
    return QStringLiteral("it is larger than %1").arg(byteCountText(limits.maxBytes));
}

} // namespace

JsonValueBuilder::JsonValueBuilder() = default;
JsonValueBuilder::~JsonValueBuilder() = default;

void JsonValueBuilder::reset()
{
    m_root = Json();
    m_started = false;
    m_open.clear();
    m_member = nullptr;
}

template <class Value>
Json* JsonValueBuilder::add(Value&& value)
{
    if (m_open.empty()) {
        m_started = true;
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

bool JsonValueBuilder::null()
{
    add(nullptr);
    return true;
}
bool JsonValueBuilder::boolean(bool value)
{
    add(value);
    return true;
}
bool JsonValueBuilder::number_integer(number_integer_t value)
{
    add(value);
    return true;
}
bool JsonValueBuilder::number_unsigned(number_unsigned_t value)
{
    add(value);
    return true;
}
bool JsonValueBuilder::number_float(number_float_t value, const string_t&)
{
    add(value);
    return true;
}
bool JsonValueBuilder::string(string_t& value)
{
    add(value);
    return true;
}
bool JsonValueBuilder::binary(binary_t& value)
{
    add(Json::binary(value));
    return true;
}
bool JsonValueBuilder::start_object(std::size_t)
{
    m_open.push_back(add(Json::object()));
    return true;
}
bool JsonValueBuilder::key(string_t& key)
{
    // Appended as it comes: the ordered object type finds a key by a scan, so inserting each key through it
    // would be quadratic in an object's size.
    Container& members = *m_open.back()->get_ptr<Json::object_t*>();
    members.emplace_back(key, nullptr);
    m_member = &members.back().second;
    return true;
}
bool JsonValueBuilder::end_object()
{
    resolveRepeatedKeys(*m_open.back()->get_ptr<Json::object_t*>());
    m_open.pop_back();
    return true;
}
bool JsonValueBuilder::start_array(std::size_t)
{
    m_open.push_back(add(Json::array()));
    return true;
}
bool JsonValueBuilder::end_array()
{
    m_open.pop_back();
    return true;
}
bool JsonValueBuilder::parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&)
{
    return false;
}

std::optional<nlohmann::ordered_json> parseBoundedJson(std::string_view text, QString* error, JsonLimits limits)
{
    if (qint64(text.size()) > limits.maxBytes) {
        if (error)
            *error = tooLarge(limits);
        return std::nullopt;
    }
    JsonValueBuilder builder;
    if (!parseUnderLimits(text, builder, error, limits.maxDepth))
        return std::nullopt;
    return std::move(builder.value());
}

std::optional<nlohmann::ordered_json> parseBoundedJsonText(const QString& text, QString* error, JsonLimits limits)
{
    const QByteArray utf8 = text.toUtf8();
    return parseBoundedJson(std::string_view(utf8.constData(), std::size_t(utf8.size())), error, limits);
}

bool parseBoundedJsonEvents(std::string_view text, JsonSax& sax, QString* error, JsonLimits limits)
{
    if (qint64(text.size()) > limits.maxBytes) {
        if (error)
            *error = tooLarge(limits);
        return false;
    }
    return parseUnderLimits(text, sax, error, limits.maxDepth);
}

bool parseBoundedJsonFile(QIODevice& file, JsonSax& sax, QString* error, JsonLimits limits,
                          const std::function<void(qint64)>& onRead)
{
    if (file.size() > limits.maxBytes) {
        if (error)
            *error = tooLarge(limits);
        return false;
    }
    Utf8FileBuffer buffer(file, onRead);
    std::istream stream(&buffer);
    return parseUnderLimits(stream, sax, error, limits.maxDepth);
}

QString byteCountText(qint64 bytes)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    constexpr qint64 gibibyte = 1024 * mebibyte;
    if (bytes > 0 && bytes % gibibyte == 0)
        return QStringLiteral("%1 GB").arg(bytes / gibibyte);
    if (bytes > 0 && bytes % mebibyte == 0)
        return QStringLiteral("%1 MB").arg(bytes / mebibyte);
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace engine

#include "bounded_json.h"

namespace engine {

namespace {

struct TooDeep {};

// The library's own DOM builder, counting the nesting of containers as they open.
class BoundedDomReader : public nlohmann::detail::json_sax_dom_parser<nlohmann::ordered_json> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<nlohmann::ordered_json>;

    BoundedDomReader(nlohmann::ordered_json& result, int maxDepth)
        : Base(result, true)
        , m_maxDepth(maxDepth)
    {
    }

    bool start_object(std::size_t elements)
    {
        enter();
        return Base::start_object(elements);
    }
    bool end_object()
    {
        --m_depth;
        return Base::end_object();
    }
    bool start_array(std::size_t elements)
    {
        enter();
        return Base::start_array(elements);
    }
    bool end_array()
    {
        --m_depth;
        return Base::end_array();
    }

private:
    void enter()
    {
        if (++m_depth > m_maxDepth)
            throw TooDeep{};
    }

    int m_maxDepth;
    int m_depth = 0;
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

    // The parser keeps its nesting on the heap; the reader stops it at the first container past the
    // limit, before anything that deep is built. (A parse callback would do the same, but it searches
    // every finished container's parent for discarded values: quadratic in the length of an array.)
    try {
        nlohmann::ordered_json result;
        BoundedDomReader reader(result, limits.maxDepth);
        nlohmann::ordered_json::sax_parse(text.begin(), text.end(), &reader);
        return result;
    } catch (const TooDeep&) {
        return fail(QStringLiteral("it nests deeper than %1 levels").arg(limits.maxDepth));
    } catch (const nlohmann::ordered_json::exception& e) {
        return fail(QStringLiteral("it is not valid JSON (%1)").arg(parserMessage(e.what())));
    }
}

QString byteCountText(qint64 bytes)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    if (bytes > 0 && bytes % mebibyte == 0)
        return QStringLiteral("%1 MB").arg(bytes / mebibyte);
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace engine

#include "bounded_json.h"

namespace engine {

namespace {

struct TooDeep {};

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

    // The parser keeps its nesting on the heap; the callback stops it at the first container past the
    // limit, before anything that deep is built. Depth 0 is the outermost value.
    const auto callback = [&](int depth, nlohmann::ordered_json::parse_event_t event, nlohmann::ordered_json&) {
        if ((event == nlohmann::ordered_json::parse_event_t::object_start
             || event == nlohmann::ordered_json::parse_event_t::array_start)
            && depth >= limits.maxDepth)
            throw TooDeep{};
        return true;
    };
    try {
        return nlohmann::ordered_json::parse(text.begin(), text.end(), callback);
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

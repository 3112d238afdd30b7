#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace engine {

// Bounds for JSON that comes from outside the app (files, drafts, answers of servers). Nothing the app
// writes nests more than a few levels; a hostile text nested thousands deep would otherwise exhaust the
// stack of every code that walks or copies the parsed value.
struct JsonLimits {
    int maxDepth = 64;
    qint64 maxBytes = qint64(64) * 1024 * 1024;
};

// Parses text under the limits; the parse itself needs no stack for nesting. Nothing when the text is
// larger than the limit, nests deeper, or is not JSON; *error then says which, as a clause that follows
// "because" ("it nests deeper than 64 levels").
std::optional<nlohmann::ordered_json> parseBoundedJson(std::string_view text, QString* error = nullptr,
                                                       JsonLimits limits = {});

// The same for a text held as a QString (a stored rule, a template): parsed from its UTF-8.
std::optional<nlohmann::ordered_json> parseBoundedJsonText(const QString& text, QString* error = nullptr,
                                                           JsonLimits limits = {});

// "64 MB" for whole mebibytes, else the number of bytes.
QString byteCountText(qint64 bytes);

} // namespace engine

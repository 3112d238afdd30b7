#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class QIODevice;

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

// The parser's events, for a reader that keeps only what it needs of a document too large to hold as
// one value (a backup of a large store).
using JsonSax = nlohmann::json_sax<nlohmann::ordered_json>;

// Builds one value from the parser's events, as parseBoundedJson builds its result: in time linear in
// the number of keys, a key given twice resolved as the library resolves it (first place, last value).
// A reader hands it the events of each part it keeps; value() is complete once the part has closed.
class JsonValueBuilder final : public JsonSax {
public:
    JsonValueBuilder();
    ~JsonValueBuilder() override;

    // Starts a new value, dropping the one built.
    void reset();
    nlohmann::ordered_json& value() { return m_root; }
    // Whether the value is complete: a scalar, or a container that has closed.
    bool isComplete() const { return m_started && m_open.empty(); }

    bool null() override;
    bool boolean(bool value) override;
    bool number_integer(number_integer_t value) override;
    bool number_unsigned(number_unsigned_t value) override;
    bool number_float(number_float_t value, const string_t& text) override;
    bool string(string_t& value) override;
    bool binary(binary_t& value) override;
    bool start_object(std::size_t elements) override;
    bool key(string_t& key) override;
    bool end_object() override;
    bool start_array(std::size_t elements) override;
    bool end_array() override;
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) override;

private:
    template <class Value>
    nlohmann::ordered_json* add(Value&& value);

    nlohmann::ordered_json m_root;
    bool m_started = false;
    std::vector<nlohmann::ordered_json*> m_open;
    nlohmann::ordered_json* m_member = nullptr;
};

// Parses a file's text under the limits, handing every event to `sax`, without ever holding the whole
// text: it is read in pieces of 64 KB, malformed UTF-8 replaced as QString::fromUtf8 replaces it, long runs
// of white space between tokens cut short (a parse error's column may then differ), and onRead gets the
// number of bytes read so far after each piece (an exception from it ends the parse and propagates).
// False when the file is larger than the limit, nests deeper, is not JSON or cannot be read; *error then
// says which, as a clause that follows "because". Errors that `sax` reports through its own exceptions
// propagate.
bool parseBoundedJsonFile(QIODevice& file, JsonSax& sax, QString* error, JsonLimits limits,
                          const std::function<void(qint64 bytesRead)>& onRead = {});
// The same over a text held in memory.
bool parseBoundedJsonEvents(std::string_view text, JsonSax& sax, QString* error, JsonLimits limits);

// "1 GB" for whole gibibytes, "64 MB" for whole mebibytes, else the number of bytes.
QString byteCountText(qint64 bytes);

} // namespace engine

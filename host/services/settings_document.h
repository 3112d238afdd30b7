#pragma once

#include "engine/bounded_json.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The settings file's entries in the file's order: each top-level key with its value. A value stays the
// file's own text until it is set, and is parsed only when it is asked for, so that a file of many keys
// (written by a newer version, or by hand) costs its reading, not a value built for every key; keys
// nobody asks for are written back as they were read. The file's text is `{`, one `  "key": value` line
// per entry (a value indented one level, as nlohmann::ordered_json::dump(2) writes it), and `}`.
class SettingsDocument {
public:
    using Json = nlohmann::ordered_json;

    // The document in a file's text; nothing when the text is larger than the limits, nests deeper, is not
    // JSON or not an object, and *why then says which, as a clause that follows "because". A key given
    // twice keeps its first place and its last value.
    static std::optional<SettingsDocument> parse(QByteArray text, QString* why, engine::JsonLimits limits);

    // The values of keys, in their order; nothing for a key that is absent. Without a change since the
    // file was read, one pass over the entries: the keys are not indexed for a start that only reads.
    std::vector<std::optional<Json>> values(const std::vector<std::string>& keys) const;
    // Each entry in order, its value parsed.
    void forEach(const std::function<void(std::string_view key, const Json& value)>& visit);

    // Replaces key's value in its place, or appends the key.
    void set(const std::string& key, Json value);
    // False when there was no such key.
    bool remove(std::string_view key);

    // The size of text() in bytes, and what it would be with key set to value. A value that the file
    // cannot hold counts nothing: writing it fails instead.
    qint64 textBytes();
    qint64 textBytesWith(const std::string& key, const Json& value);
    // The file's text; throws Json::exception for a value the file cannot hold.
    std::string text();

private:
    // Positions are 32 bits: the file is far smaller than 4 GB.
    struct Entry {
        // The key's characters in m_text, or (ownedKey) the position of the key in m_ownedKeys.
        std::uint32_t keyStart = 0;
        std::uint32_t keyLength = 0;
        // The value as the file wrote it, in m_text, unless it was set since (its position in m_setValues).
        std::uint32_t rawStart = 0;
        std::uint32_t rawLength = 0;
        std::int32_t set = -1;
        bool ownedKey = false;
        bool removed = false;
    };

    std::string_view keyOf(const Entry& entry) const;
    std::string_view rawValue(const Entry& entry) const;
    std::optional<Json> valueOf(const Entry& entry) const;
    qint64 entryBytes(const Entry& entry) const;
    // Indexes the keys at the first change, resolving a key given twice.
    void ensureIndex();

    QByteArray m_text;
    // Removed entries stay, marked, so that positions stay valid; their keys leave the index.
    std::vector<Entry> m_entries;
    // Keys that are not the file's characters: escaped in the file, or added since.
    std::deque<std::string> m_ownedKeys;
    std::vector<Json> m_setValues;
    std::optional<std::unordered_map<std::string_view, std::size_t>> m_index;
    std::size_t m_live = 0;
    // The sum of the live entries' bytes, counted when first needed.
    std::optional<qint64> m_entriesBytes;
};

/*
 * Keeps a JSON settings object as its original text and changes it in place. parse validates the
 * whole text with a bounded parser, then scans it to record each member's key and the byte span of
 * its raw value, so values are parsed only when asked for. set and remove work through a key index
 * built on first need, which folds duplicated keys into one entry. Set values are held apart and
 * serialized only when written. text() rebuilds the object with two-space indents, copying
 * untouched values verbatim, and textBytes() predicts that output's size without building it,
 * keeping a running total once computed.
 */
#include "settings_document.h"

#include <memory>

using Json = SettingsDocument::Json;

namespace {

// Whether the text's top level is an object, and how many members it has; every other event only
// passes the parser's checks.
class RootKind final : public engine::JsonSax {
public:
    bool isObject() const { return m_isObject; }
    std::size_t members() const { return m_members; }

    // A scalar seen first marks the root as not an object, so a text of just 5 is rejected.
    bool null() override { return first(false); }
    bool boolean(bool) override { return first(false); }
    bool number_integer(number_integer_t) override { return first(false); }
    bool number_unsigned(number_unsigned_t) override { return first(false); }
    bool number_float(number_float_t, const string_t&) override { return first(false); }
    bool string(string_t&) override { return first(false); }
    bool binary(binary_t&) override { return first(false); }
    bool start_object(std::size_t) override { return open(true); }
    bool key(string_t&) override
    {
        // Only keys directly inside the root count. In {"a":{"b":1}} the depth is 2 at "b", so
        // members() is 1.
        if (m_depth == 1)
            ++m_members;
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    // Returning false stops the parse at its first error.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // Only the first event of the text decides m_isObject, so {"a":[1]} stays an object after its
    // array and number.
    bool first(bool isObject)
    {
        if (!m_seen)
            m_isObject = isObject;
        m_seen = true;
        return true;
    }
    bool open(bool isObject)
    {
        ++m_depth;
        return first(isObject);
    }
    bool close()
    {
        --m_depth;
        return true;
    }

    bool m_seen = false;
    bool m_isObject = false;
    int m_depth = 0;
    std::size_t m_members = 0;
};

// Finds the members of a text that the parser has accepted as one JSON object: each key's text and
// its value's, without reading the values.
class MemberScanner {
public:
    // key is a view into the scanned text. The value offsets cover the value exactly as written,
    // spacing inside it included.
    struct Member {
        std::string_view key; // with its quotes
        std::size_t valueStart = 0;
        std::size_t valueLength = 0;
    };

    explicit MemberScanner(std::string_view text)
        : m_text(text)
    {
        // The parser skips a byte order mark at the start.
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
            m_at = 3;
    }

    // Calls found(member) for each member in order; false when the text is not an object after all.
    template <class Found>
    bool scan(Found found)
    {
        // Only the four JSON space characters are skipped; any other byte where a token is
        // expected makes take fail and the scan return false.
        skipSpace();
        if (!take('{'))
            return false;
        skipSpace();
        // An empty object gives no calls to found.
        if (take('}'))
            return true;
        while (true) {
            skipSpace();
            const std::size_t keyStart = m_at;
            if (!skipString())
                return false;
            // The key's view runs from its opening quote to just past its closing one.
            Member member{m_text.substr(keyStart, m_at - keyStart)};
            skipSpace();
            if (!take(':'))
                return false;
            skipSpace();
            member.valueStart = m_at;
            if (!skipValue())
                return false;
            member.valueLength = m_at - member.valueStart;
            found(member);
            skipSpace();
            if (take('}'))
                return true;
            // A value followed by neither } nor , ends the scan as not an object.
            if (!take(','))
                return false;
        }
    }

private:
    bool atEnd() const { return m_at >= m_text.size(); }
    bool take(char c)
    {
        if (atEnd() || m_text[m_at] != c)
            return false;
        ++m_at;
        return true;
    }
    void skipSpace()
    {
        while (!atEnd()
               && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            ++m_at;
    }
    // For "a\"b" the first quote found has one backslash before it, which is odd, so the search
    // goes on to the last quote. For "a\\" the quote has two backslashes before it, which is even,
    // so the string ends there.
    bool skipString()
    {
        if (!take('"'))
            return false;
        // To the next quote that no backslash escapes.
        while (true) {
            const std::size_t quote = m_text.find('"', m_at);
            if (quote == std::string_view::npos)
                return false;
            std::size_t backslashes = 0;
            // The count never reaches back past m_at, so it stays within the part of the string
            // still being searched.
            while (quote - backslashes > m_at && m_text[quote - backslashes - 1] == '\\')
                ++backslashes;
            m_at = quote + 1;
            if (backslashes % 2 == 0)
                return true;
        }
    }
    bool skipValue()
    {
        if (atEnd())
            return false;
        const char c = m_text[m_at];
        if (c == '"')
            return skipString();
        if (c == '{' || c == '[') {
            // Strings are skipped whole, so brackets inside them do not change the depth. For
            // [1,[2]] the depth goes 1, 2, 1, 0 and the value ends after the last bracket.
            std::size_t depth = 0;
            while (!atEnd()) {
                const char d = m_text[m_at];
                if (d == '"') {
                    if (!skipString())
                        return false;
                    continue;
                }
                ++m_at;
                if (d == '{' || d == '[')
                    ++depth;
                else if ((d == '}' || d == ']') && --depth == 0)
                    return true;
            }
            // The text ended inside an unclosed container.
            return false;
        }
        const std::size_t start = m_at;
        // A number, true, false or null runs to the next delimiter or space; an empty run means no
        // value was there.
        while (!atEnd() && std::string_view(",}] \t\n\r").find(m_text[m_at]) == std::string_view::npos)
            ++m_at;
        return m_at > start;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

// The key that a key's text holding an escape names, as the parser reads it.
std::optional<std::string> decodedKey(std::string_view quoted)
{
    const std::optional<Json> decoded = engine::parseBoundedJson(quoted);
    if (!decoded || !decoded->is_string())
        return std::nullopt;
    return decoded->get<std::string>();
}

// Counts what the serializer writes instead of keeping it.
class ByteCounter : public nlohmann::detail::output_adapter_protocol<char> {
public:
    void write_character(char) override { ++m_count; }
    void write_characters(const char*, std::size_t length) override { m_count += qint64(length); }
    qint64 count() const { return m_count; }

private:
    qint64 m_count = 0;
};

// Whether the serializer writes key as its characters between quotes (ensure_ascii off).
bool isPlainKey(std::string_view key)
{
    // For example, ab is plain and a"b is not. Bytes of 0x80 and above pass here, since with
    // ensure_ascii off the serializer writes valid UTF-8 as it stands.
    for (const char c : key) {
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

// Writes a key as a JSON text, then a value indented one level, as dump(2) writes an object's member.
void dumpKey(nlohmann::detail::serializer<Json>& serializer, std::string_view key)
{
    // Dumped compact with no indent: just the escaped string between quotes.
    serializer.dump(Json(std::string(key)), false, false, 0);
}
void dumpMemberValue(nlohmann::detail::serializer<Json>& serializer, const Json& value)
{
    // Pretty printing with an indent step of 2, starting at 2, puts nested members at 4 spaces and
    // the closing bracket at 2. That matches dump(2) of the whole object.
    serializer.dump(value, true, false, 2, 2);
}

// The bytes the serializer writes for a key, or for a member's value; nothing for a value the file
// cannot hold.
qint64 keyBytes(std::string_view key)
{
    // A plain key costs its bytes plus two quotes, so ab costs 4, without running the serializer.
    if (isPlainKey(key))
        return qint64(key.size()) + 2;
    auto counter = std::make_shared<ByteCounter>();
    nlohmann::detail::serializer<Json> serializer(counter, ' ');
    try {
        dumpKey(serializer, key);
    } catch (const Json::exception&) {
        // The serializer throws on a key it cannot write, such as invalid UTF-8, and such a key
        // counts as 0.
        return 0;
    }
    return counter->count();
}
qint64 valueBytes(const Json& value)
{
    auto counter = std::make_shared<ByteCounter>();
    nlohmann::detail::serializer<Json> serializer(counter, ' ');
    try {
        dumpMemberValue(serializer, value);
    } catch (const Json::exception&) {
        return 0;
    }
    return counter->count();
}

// `  "key": value`
qint64 memberBytes(qint64 keyBytes, qint64 valueBytes)
{
    // Key "a" (3 bytes) with value 1 gives 2 + 3 + 2 + 1 = 8, for the line   "a": 1.
    return 2 + keyBytes + 2 + valueBytes;
}

// The text's size from its entries': "{\n", the entries joined by ",\n", "\n}\n"; "{}\n" for none.
qint64 fileBytes(qint64 entriesBytes, std::size_t entries)
{
    // Two entries of 8 and 10 bytes give 2 + 18 + 2 + 3 = 25: "{\n", the entries with one ",\n"
    // between them, and "\n}\n".
    return entries == 0 ? 3 : 2 + entriesBytes + 2 * qint64(entries - 1) + 3;
}

} // namespace

std::optional<SettingsDocument> SettingsDocument::parse(QByteArray text, QString* why, engine::JsonLimits limits)
{
    // Entries keep offsets into this text, which becomes m_text at the end, rather than pointers.
    const std::string_view view(text.constData(), std::size_t(text.size()));
    RootKind root;
    // The full bounded parse runs first, and the scan below relies on the parser having accepted
    // the text.
    if (!engine::parseBoundedJsonEvents(view, root, why, limits))
        return std::nullopt;
    if (!root.isObject()) {
        if (why)
            *why = QStringLiteral("it does not hold a JSON object");
        return std::nullopt;
    }

    SettingsDocument document;
    // members() counts keys as written, so each copy of a duplicated key gets its own entry.
    document.m_entries.reserve(root.members());
    bool keysRead = true;
    const bool scanned = MemberScanner(view).scan([&](const MemberScanner::Member& member) {
        Entry entry;
        const std::string_view inner = member.key.substr(1, member.key.size() - 2);
        if (inner.find('\\') == std::string_view::npos) {
            // A key without a backslash is used straight from the text, by offset and length, with
            // no copy.
            entry.keyStart = std::uint32_t(inner.data() - view.data());
            entry.keyLength = std::uint32_t(inner.size());
        } else if (std::optional<std::string> key = decodedKey(member.key)) {
            entry.ownedKey = true;
            // For an owned key, keyStart is an index into m_ownedKeys rather than an offset into
            // the text.
            entry.keyStart = std::uint32_t(document.m_ownedKeys.size());
            document.m_ownedKeys.push_back(std::move(*key));
        } else {
            keysRead = false;
        }
        entry.rawStart = std::uint32_t(member.valueStart);
        entry.rawLength = std::uint32_t(member.valueLength);
        document.m_entries.push_back(entry);
    });
    if (!scanned || !keysRead) {
        // The parser accepted what the scan cannot follow: not a text this store can keep.
        if (why)
            *why = QStringLiteral("it could not be read as a list of settings");
        return std::nullopt;
    }
    // m_live counts every entry, duplicates included, until ensureIndex folds them.
    document.m_live = document.m_entries.size();
    document.m_text = std::move(text);
    return document;
}

std::string_view SettingsDocument::keyOf(const Entry& entry) const
{
    if (entry.ownedKey)
        return m_ownedKeys[entry.keyStart];
    return std::string_view(m_text.constData() + entry.keyStart, entry.keyLength);
}

std::string_view SettingsDocument::rawValue(const Entry& entry) const
{
    return std::string_view(m_text.constData() + entry.rawStart, entry.rawLength);
}

std::optional<Json> SettingsDocument::valueOf(const Entry& entry) const
{
    // A set value takes precedence over the raw text. Otherwise the raw slice is parsed again on
    // every call, with nothing cached.
    if (entry.set >= 0)
        return m_setValues[std::size_t(entry.set)];
    // The whole text was parsed under the limits already: a part of it parses too.
    return engine::parseBoundedJson(rawValue(entry));
}

void SettingsDocument::ensureIndex()
{
    // Built on the first forEach, set, remove or size query. Until then values() works from the
    // entries alone.
    if (m_index)
        return;
    m_index.emplace();
    m_index->reserve(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        // try_emplace keeps the first position of a key, so a later copy lands in the branch
        // below.
        const auto [place, isNew] = m_index->try_emplace(keyOf(entry), i);
        if (isNew)
            continue;
        // Given twice: the first place, the last value.
        Entry& first = m_entries[place->second];
        // For {"a":1,"b":2,"a":3}, entry 0 takes the raw text 3 and entry 2 is removed. m_live
        // drops from 3 to 2, and text() writes a, then b.
        first.rawStart = entry.rawStart;
        first.rawLength = entry.rawLength;
        // Removed entries stay in m_entries, so the positions held by the index never shift.
        entry.removed = true;
        --m_live;
    }
}

std::vector<std::optional<Json>> SettingsDocument::values(const std::vector<std::string>& keys) const
{
    std::vector<std::optional<Json>> found(keys.size());
    if (m_index) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (const auto place = m_index->find(keys[k]); place != m_index->end())
                found[k] = valueOf(m_entries[place->second]);
        }
        return found;
    }
    // Nothing changed since the file was read: the last entry of a key holds its value.
    std::unordered_map<std::string_view, std::size_t> wanted;
    for (std::size_t k = 0; k < keys.size(); ++k)
        wanted.emplace(keys[k], k);
    std::vector<const Entry*> last(keys.size(), nullptr);
    // Later entries overwrite earlier ones, so {"a":1,"a":2} reads a as 2, the same as ensureIndex
    // makes it.
    for (const Entry& entry : m_entries) {
        if (const auto asked = wanted.find(keyOf(entry)); asked != wanted.end())
            last[asked->second] = &entry;
    }
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (last[k])
            found[k] = valueOf(*last[k]);
    }
    return found;
}

void SettingsDocument::forEach(const std::function<void(std::string_view key, const Json& value)>& visit)
{
    ensureIndex();
    for (const Entry& entry : m_entries) {
        if (entry.removed)
            continue;
        // Removed entries, and values that give no Json, are passed over without a call.
        if (const std::optional<Json> value = valueOf(entry))
            visit(keyOf(entry), *value);
    }
}

void SettingsDocument::set(const std::string& key, Json value)
{
    ensureIndex();
    const auto found = m_index->find(key);
    if (found != m_index->end()) {
        Entry& entry = m_entries[found->second];
        // Once the total exists it is kept current: the entry's old size comes out before the
        // value changes, and its new size goes in after.
        if (m_entriesBytes)
            *m_entriesBytes -= entryBytes(entry);
        // Setting the same key again reuses its slot in m_setValues instead of adding one.
        if (entry.set >= 0) {
            m_setValues[std::size_t(entry.set)] = std::move(value);
        } else {
            entry.set = std::int32_t(m_setValues.size());
            m_setValues.push_back(std::move(value));
        }
        if (m_entriesBytes)
            *m_entriesBytes += entryBytes(entry);
        return;
    }
    // A new key becomes an owned entry at the end, so text() writes it last.
    Entry entry;
    entry.ownedKey = true;
    entry.keyStart = std::uint32_t(m_ownedKeys.size());
    m_ownedKeys.push_back(key);
    entry.set = std::int32_t(m_setValues.size());
    m_setValues.push_back(std::move(value));
    m_entries.push_back(entry);
    m_index->emplace(m_ownedKeys.back(), m_entries.size() - 1);
    ++m_live;
    if (m_entriesBytes)
        *m_entriesBytes += entryBytes(entry);
}

bool SettingsDocument::remove(std::string_view key)
{
    ensureIndex();
    const auto found = m_index->find(key);
    if (found == m_index->end())
        return false;
    Entry& entry = m_entries[found->second];
    if (m_entriesBytes)
        *m_entriesBytes -= entryBytes(entry);
    // The entry stays in place, marked removed, rather than being erased, so the other positions
    // held by the index stay valid.
    m_index->erase(found);
    entry.removed = true;
    --m_live;
    return true;
}

qint64 SettingsDocument::entryBytes(const Entry& entry) const
{
    // An untouched value is copied back verbatim by text(), so its size is its raw length. A set
    // value is measured by serializing it.
    const qint64 value = entry.set >= 0 ? valueBytes(m_setValues[std::size_t(entry.set)]) : qint64(entry.rawLength);
    return memberBytes(keyBytes(keyOf(entry)), value);
}

qint64 SettingsDocument::textBytes()
{
    ensureIndex();
    // Summed once over the live entries, then kept current by set and remove.
    if (!m_entriesBytes) {
        qint64 total = 0;
        for (const Entry& entry : m_entries) {
            if (!entry.removed)
                total += entryBytes(entry);
        }
        m_entriesBytes = total;
    }
    return fileBytes(*m_entriesBytes, m_live);
}

qint64 SettingsDocument::textBytesWith(const std::string& key, const Json& value)
{
    // Called for its effect: the index and the cached total both exist after it.
    textBytes();
    const auto found = m_index->find(key);
    const bool isNew = found == m_index->end();
    // Replacing a 10-byte entry with one of 14 bytes adds 4 to the total. A new key adds its whole
    // size, plus one more ",\n" through the entry count.
    const qint64 entries = *m_entriesBytes - (isNew ? 0 : entryBytes(m_entries[found->second]))
                           + memberBytes(keyBytes(key), valueBytes(value));
    return fileBytes(entries, m_live + (isNew ? 1 : 0));
}

std::string SettingsDocument::text()
{
    ensureIndex();
    // With no live entries the output is the same three bytes that fileBytes gives for none.
    if (m_live == 0)
        return "{}\n";
    std::string out;
    out.reserve(std::size_t(m_text.size()) + 64);
    // The serializer appends to out through the adapter, so its output lands in order between the
    // direct appends.
    nlohmann::detail::serializer<Json> serializer(std::make_shared<nlohmann::detail::output_string_adapter<char>>(out),
                                                  ' ');
    out += "{\n";
    bool first = true;
    for (const Entry& entry : m_entries) {
        if (entry.removed)
            continue;
        out += first ? "  " : ",\n  ";
        first = false;
        const std::string_view key = keyOf(entry);
        // Plain keys are written directly between quotes, just as keyBytes counts them without the
        // serializer.
        if (isPlainKey(key)) {
            out += '"';
            out += key;
            out += '"';
        } else {
            dumpKey(serializer, key);
        }
        out += ": ";
        // Untouched values keep their original spacing and escapes; only set values are serialized
        // again.
        if (entry.set >= 0)
            dumpMemberValue(serializer, m_setValues[std::size_t(entry.set)]);
        else
            out += rawValue(entry);
    }
    out += "\n}\n";
    return out;
}

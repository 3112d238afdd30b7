#pragma once

#include "engine/utf8_text.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

// Typed reads of a JSON object's members for the stored and saved formats. A missing or null member
// reads as nothing; a member of the wrong type throws Error with `what` (for example "Cannot read the
// repeat rule"), the key and the type found.
template <class Error>
class JsonFields {
public:
    using Json = nlohmann::ordered_json;

    JsonFields(const Json& map, std::string what)
        : m_map(map)
        , m_what(std::move(what))
    {
        if (!map.is_object())
            throw Error(m_what + ": expected a JSON object, not " + map.type_name());
    }

    // The member, or nullptr when it is missing or null.
    const Json* member(const char* key) const
    {
        const auto it = m_map.find(key);
        return it == m_map.end() || it->is_null() ? nullptr : &*it;
    }

    [[noreturn]] void fail(const char* key, const std::string& problem) const
    {
        throw Error(m_what + ": \"" + key + "\" " + problem);
    }

    std::optional<QString> text(const char* key) const
    {
        const Json* value = member(key);
        if (!value)
            return std::nullopt;
        if (!value->is_string())
            wrongType(key, "a string", *value);
        return engine::utf8Text(value->template get_ref<const std::string&>());
    }

    QString requiredText(const char* key) const
    {
        std::optional<QString> value = text(key);
        if (!value)
            fail(key, "must be a string, but is missing");
        return std::move(*value);
    }

    std::optional<qint64> integer(const char* key) const
    {
        const Json* value = member(key);
        if (!value)
            return std::nullopt;
        if (value->is_number_unsigned()) {
            const auto u = value->template get<std::uint64_t>();
            if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
                fail(key, "is out of range");
            return qint64(u);
        }
        if (!value->is_number_integer())
            wrongType(key, "an integer", *value);
        return value->template get<qint64>();
    }

    qint64 requiredInteger(const char* key) const
    {
        const std::optional<qint64> value = integer(key);
        if (!value)
            fail(key, "must be an integer, but is missing");
        return *value;
    }

    std::optional<bool> boolean(const char* key) const
    {
        const Json* value = member(key);
        if (!value)
            return std::nullopt;
        if (!value->is_boolean())
            wrongType(key, "a boolean", *value);
        return value->template get<bool>();
    }

private:
    [[noreturn]] void wrongType(const char* key, const char* expected, const Json& value) const
    {
        fail(key, std::string("must be ") + expected + " or null, not " + value.type_name());
    }

    const Json& m_map;
    std::string m_what;
};

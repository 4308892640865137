#pragma once

// A small JSON reader and writer for the plot files: objects keep the order of their keys, a
// key given twice is refused, numbers are doubles read and written without regard to the
// locale (std::from_chars, std::to_chars).

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::plot {

class JsonValue
{
public:
    enum class Type
    {
        Null,
        Bool,
        Number,
        String,
        Array,
        Object,
    };
    using Member = std::pair<std::string, JsonValue>;

    JsonValue() = default;
    static JsonValue boolean(bool value);
    static JsonValue number(double value);
    static JsonValue string(std::string value);
    static JsonValue array();
    static JsonValue object();

    Type type() const noexcept { return m_type; }
    bool isNumber() const noexcept { return m_type == Type::Number; }
    bool isString() const noexcept { return m_type == Type::String; }
    bool isBool() const noexcept { return m_type == Type::Bool; }
    bool isArray() const noexcept { return m_type == Type::Array; }
    bool isObject() const noexcept { return m_type == Type::Object; }

    double asNumber() const noexcept { return m_number; }
    bool asBool() const noexcept { return m_bool; }
    const std::string& asString() const noexcept { return m_string; }
    const std::vector<JsonValue>& items() const noexcept { return m_items; }
    const std::vector<Member>& members() const noexcept { return m_members; }

    // The member of an object by its key; nullptr when there is none.
    const JsonValue* find(std::string_view key) const noexcept;

    // Appends to an array, or sets a key of an object (replacing an earlier value).
    JsonValue& push(JsonValue value);
    JsonValue& set(std::string key, JsonValue value);
    // Appends a key the object does not hold yet, without looking for it.
    JsonValue& add(std::string key, JsonValue value);

private:
    Type m_type = Type::Null;
    bool m_bool = false;
    double m_number = 0.0;
    std::string m_string;
    std::vector<JsonValue> m_items;
    std::vector<Member> m_members;
};

// The name of a type for messages: Number -> "a number".
std::string_view jsonTypeName(JsonValue::Type type);

struct JsonParse
{
    JsonValue value;
    std::string error; // empty when it succeeded: "line 3, column 7: ',' or '}' expected"
    bool ok() const noexcept { return error.empty(); }
};

// Reads one JSON text (RFC 8259) with nothing but blanks after it. Nesting deeper than 64 is
// refused, as are numbers beyond the range of a double.
JsonParse parseJson(std::string_view text);

// The text of value, indented by two blanks per level, with a final line end. Numbers are
// written as the shortest text that reads back as the same double: 0.1 -> 0.1, 1e-20 -> 1e-20.
std::string writeJson(const JsonValue& value);

// Text from a file as a message shows it, on one line and not too long: control characters
// (also DEL and the C1 ones) as JSON escapes ("\n", "\u001b"), and past at most longest bytes
// cut at a character's start and ended with "...". "colour" -> "colour".
std::string messageText(std::string_view text, std::size_t longest = 60);

// The shortest text that reads back as exactly value, locale-free: 1.5 -> "1.5",
// 1e21 -> "1e+21"; non-finite values as "nan", "inf", "-inf".
std::string formatNumber(double value);

} // namespace orvane::plot

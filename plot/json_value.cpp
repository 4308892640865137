/*
 * Reads JSON text into a tree of JsonValue, writes such a tree back as indented text, and makes
 * strings and numbers fit for messages. parseJson runs a recursive-descent Parser: value() looks
 * at one character and hands over to string, number, array or object, and the last two call
 * value() again for their contents. All of them share one cursor and one error text, and the first
 * failure ends the whole parse with a line and column. Writing goes the other way, with write()
 * recursing over the tree and appending to a single string. Members keep the order in which they
 * were added, so that is the order they are written in.
 */
#include "plot/json_value.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>
#include <unordered_set>

namespace orvane::plot {

// The factories start from a default JsonValue, which stands for null, and set the type tag
// together with the one field that belongs to it.
JsonValue JsonValue::boolean(bool value)
{
    JsonValue v;
    v.m_type = Type::Bool;
    v.m_bool = value;
    return v;
}

JsonValue JsonValue::number(double value)
{
    JsonValue v;
    v.m_type = Type::Number;
    v.m_number = value;
    return v;
}

JsonValue JsonValue::string(std::string value)
{
    JsonValue v;
    v.m_type = Type::String;
    v.m_string = std::move(value);
    return v;
}

JsonValue JsonValue::array()
{
    JsonValue v;
    v.m_type = Type::Array;
    return v;
}

JsonValue JsonValue::object()
{
    JsonValue v;
    v.m_type = Type::Object;
    return v;
}

// A linear search that stops at the first match. The pointer leads into this value's own members,
// so it must not outlive them; nullptr means the key is absent, which is also the answer for a
// value without members.
const JsonValue* JsonValue::find(std::string_view key) const noexcept
{
    for (const Member& member : m_members)
        if (member.first == key)
            return &member.second;
    return nullptr;
}

// Neither checks nor changes the type tag: start from array(), since write() goes by the tag and
// prints a null value as null whatever was pushed into it.
JsonValue& JsonValue::push(JsonValue value)
{
    m_items.push_back(std::move(value));
    return m_items.back();
}

// Appends without looking for an equal key, so the caller must know the key is new. The parser
// does, from its own set of keys, and so avoids a scan of the members for each one added.
JsonValue& JsonValue::add(std::string key, JsonValue value)
{
    m_members.emplace_back(std::move(key), std::move(value));
    return m_members.back().second;
}

// Replaces the value of an existing key in place, so the member keeps its position in the written
// text; a new key goes to the end.
JsonValue& JsonValue::set(std::string key, JsonValue value)
{
    for (Member& member : m_members)
        if (member.first == key) {
            member.second = std::move(value);
            return member.second;
        }
    m_members.emplace_back(std::move(key), std::move(value));
    return m_members.back().second;
}

// The names are worded to be put into a sentence of a message, article included.
std::string_view jsonTypeName(JsonValue::Type type)
{
    switch (type) {
    case JsonValue::Type::Null:
        return "null";
    case JsonValue::Type::Bool:
        return "true or false";
    case JsonValue::Type::Number:
        return "a number";
    case JsonValue::Type::String:
        return "a string";
    case JsonValue::Type::Array:
        return "a list";
    case JsonValue::Type::Object:
        return "an object";
    }
    // Reached when the value is none of the enumerators listed above.
    return "a value";
}

namespace {

// Bounds the recursion of value(), array() and object(), so that deep nesting in the input ends in
// an error and not in an exhausted stack. The message in value() spells the number out and has to
// change with it.
constexpr int MaxDepth = 64;

// The convention of the reading methods: on success they return true with m_pos just after what
// they read; on failure they return false with m_error set and m_pos where the message should
// point. Nothing is retried after a failure, so a half-filled out parameter does no harm: run()
// discards it.
class Parser
{
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    JsonParse run()
    {
        JsonParse result;
        skipBlanks();
        if (!value(result.value, 0)) {
            // where() counts up to m_pos, which still stands at the failure. The partly built tree
            // is then dropped.
            result.error = where() + m_error;
            result.value = JsonValue();
            return result;
        }
        skipBlanks();
        // Catches a second value or stray characters, such as the x of "truex". The value already
        // read stays in the result; the error text is what marks this case.
        if (m_pos != m_text.size())
            result.error = where() + "nothing may follow the value";
        return result;
    }

private:
    std::string where() const
    {
        int line = 1;
        int column = 1;
        for (std::size_t i = 0; i < m_pos && i < m_text.size(); ++i) {
            if (m_text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
    }

    // Returns false so that a caller can record the reason and leave in one statement.
    bool fail(std::string why)
    {
        m_error = std::move(why);
        return false;
    }

    // These four are the blanks JSON allows; isspace would also accept vertical tab and form feed.
    void skipBlanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' ||
                                         m_text[m_pos] == '\n' || m_text[m_pos] == '\r'))
            ++m_pos;
    }

    // Compares a prefix only: what follows the word is judged by the caller, which expects a
    // comma, a closing bracket or the end. substr shortens itself at the end of the text, so a
    // cut-off "tru" simply differs.
    bool literal(std::string_view word)
    {
        if (m_text.substr(m_pos, word.size()) != word)
            return fail("a value is expected");
        m_pos += word.size();
        return true;
    }

    bool value(JsonValue& out, int depth)
    {
        if (m_pos >= m_text.size())
            return fail("the text ends where a value is expected");
        const char c = m_text[m_pos];
        if (c == '{' || c == '[') {
            // The outermost list or object arrives with depth 0 and its contents with depth 1, so
            // 64 levels pass and the 65th, arriving with depth 64, is refused.
            if (depth >= MaxDepth)
                return fail("nested more than 64 deep");
            return c == '{' ? object(out, depth + 1) : array(out, depth + 1);
        }
        if (c == '"') {
            std::string text;
            if (!string(text))
                return false;
            out = JsonValue::string(std::move(text));
            return true;
        }
        if (c == 't') {
            out = JsonValue::boolean(true);
            return literal("true");
        }
        if (c == 'f') {
            out = JsonValue::boolean(false);
            return literal("false");
        }
        if (c == 'n') {
            out = JsonValue();
            return literal("null");
        }
        // Everything else lands here, stray punctuation included: in "[1,]" the bracket after the
        // comma reaches number(), which finds no digit and reports that a value is expected.
        return number(out);
    }

    bool number(JsonValue& out)
    {
        // The grammar of RFC 8259: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
        const std::size_t start = m_pos;
        // Skips a run of digits and tells whether there was at least one, which the grammar
        // demands in each place this is used. The grammar is checked by hand because from_chars is
        // more lenient: it would take ".5", "1." and "inf".
        const auto digits = [&] {
            const std::size_t from = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
                ++m_pos;
            return m_pos > from;
        };
        if (m_pos < m_text.size() && m_text[m_pos] == '-')
            ++m_pos;
        // A leading 0 stands alone. In "012" the number ends after the 0, and the caller then
        // rejects the 1.
        if (m_pos < m_text.size() && m_text[m_pos] == '0')
            ++m_pos;
        else if (!digits())
            return fail("a value is expected");
        if (m_pos < m_text.size() && m_text[m_pos] == '.') {
            ++m_pos;
            if (!digits())
                return fail("a digit is expected after the decimal point");
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
            ++m_pos;
            if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-'))
                ++m_pos;
            if (!digits())
                return fail("a digit is expected in the exponent");
        }
        double v = 0.0;
        const char* first = m_text.data() + start;
        const char* last = m_text.data() + m_pos;
        // from_chars ignores the locale, so the decimal sign is a point everywhere.
        const auto [ptr, ec] = std::from_chars(first, last, v);
        // This code covers both ends of the range and leaves v untouched, so the sign of the
        // decimal exponent has to tell them apart: "1e400" gives 400 and fails, "1e-400" gives
        // -400 and becomes 0.
        if (ec == std::errc::result_out_of_range) {
            // Underflow to zero is harmless; a magnitude beyond the largest double is not.
            if (decimalExponent(m_text.substr(start, m_pos - start)) > 0) {
                // Back to the first character, so the message points at the number and not behind
                // it.
                m_pos = start;
                return fail("the number is beyond the range of a double");
            }
            v = 0.0;
        } else if (ec != std::errc() || ptr != last) {
            m_pos = start;
            return fail("a number is malformed");
        }
        out = JsonValue::number(v);
        return true;
    }

    // The power of ten of the first digit that is not 0 of a number with one (of the grammar
    // above): "120" -> 2, "0.05" -> -2, "1e400" -> 400, "1000e-2" -> 1. Beyond the range of a
    // double it tells which end was passed.
    static long long decimalExponent(std::string_view number)
    {
        // In the integer part, lead grows by one for each digit after the first that is not 0. For
        // "120" the 1 sets found, then 2 and 0 bring lead to 2.
        std::size_t i = number.front() == '-' ? 1 : 0;
        long long lead = 0;
        bool found = false;
        for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
            if (found)
                ++lead;
            else if (number[i] != '0')
                found = true;
        }
        if (i < number.size() && number[i] == '.') {
            for (++i; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
                // Without such a digit so far, each place after the point lowers lead, the place
                // of the digit itself included: "0.05" goes to -1 at the 0 and to -2 at the 5.
                // Later digits change nothing.
                if (!found) {
                    --lead;
                    found = number[i] != '0';
                }
            }
        }
        // The cap below keeps exponent * 10 plus a digit near 10^13 at most, so an exponent of any
        // length cannot overflow a long long.
        long long exponent = 0;
        if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
            ++i;
            const bool negative = i < number.size() && number[i] == '-';
            if (i < number.size() && (number[i] == '-' || number[i] == '+'))
                ++i;
            // Far beyond any double's either way; the digits that follow change nothing.
            for (; i < number.size(); ++i)
                exponent = std::min(exponent * 10 + (number[i] - '0'), 1'000'000'000'000LL);
            if (negative)
                exponent = -exponent;
        }
        return lead + exponent;
    }

    // The first byte announces the length and the rest carry six bits each: 0x20AC becomes E2 82
    // AC. The caller has already ruled out lone surrogates, and a joined pair reaches 0x10FFFF at
    // most, so four bytes suffice.
    static void appendUtf8(std::string& out, unsigned code)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool hex4(unsigned& code)
    {
        if (m_pos + 4 > m_text.size())
            return fail("\\u needs four hexadecimal digits");
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos++];
            unsigned digit = 0;
            if (c >= '0' && c <= '9')
                digit = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<unsigned>(c - 'A' + 10);
            else
                return fail("\\u needs four hexadecimal digits");
            code = code * 16 + digit;
        }
        return true;
    }

    // Expects the cursor on the opening quote, which both callers have tested, and appends to out,
    // so they pass an empty string. Bytes from 0x80 up are copied as they stand, which carries
    // UTF-8 text through unchanged.
    bool string(std::string& out)
    {
        ++m_pos; // the opening quote
        while (true) {
            if (m_pos >= m_text.size())
                return fail("a string is not closed");
            // Unsigned, because where char is signed the bytes from 0x80 up would be negative and
            // pass for control characters.
            const auto c = static_cast<unsigned char>(m_text[m_pos]);
            if (c == '"') {
                ++m_pos;
                return true;
            }
            if (c < 0x20)
                return fail("a control character stands in a string");
            if (c != '\\') {
                out += static_cast<char>(c);
                ++m_pos;
                continue;
            }
            ++m_pos;
            if (m_pos >= m_text.size())
                return fail("a string is not closed");
            const char e = m_text[m_pos++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned code = 0;
                if (!hex4(code))
                    return false;
                // Characters beyond 0xFFFF are written as two escapes, a high half followed
                // directly by a low one. Either half without its partner is no character and is
                // refused.
                if (code >= 0xD800 && code < 0xDC00) {
                    unsigned low = 0;
                    if (m_text.substr(m_pos, 2) != "\\u")
                        return fail("a surrogate half stands alone");
                    m_pos += 2;
                    if (!hex4(low))
                        return false;
                    if (low < 0xDC00 || low >= 0xE000)
                        return fail("a surrogate half stands alone");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xDC00 && code < 0xE000) {
                    return fail("a surrogate half stands alone");
                }
                appendUtf8(out, code);
                break;
            }
            default:
                // The cursor has already passed the escape letter; step back so that the message
                // points at it.
                --m_pos;
                return fail("an unknown escape in a string");
            }
        }
    }

    // The depth passed in already counts this list, so it goes on to the items unchanged.
    bool array(JsonValue& out, int depth)
    {
        ++m_pos;
        out = JsonValue::array();
        skipBlanks();
        // The empty list is settled before the loop, because the loop demands a value after the
        // bracket and after each comma. That is also what refuses a trailing comma.
        if (m_pos < m_text.size() && m_text[m_pos] == ']') {
            ++m_pos;
            return true;
        }
        while (true) {
            skipBlanks();
            JsonValue item;
            if (!value(item, depth))
                return false;
            out.push(std::move(item));
            skipBlanks();
            if (m_pos < m_text.size() && m_text[m_pos] == ',') {
                ++m_pos;
                continue;
            }
            if (m_pos < m_text.size() && m_text[m_pos] == ']') {
                ++m_pos;
                return true;
            }
            // Also the end for a list that the text breaks off in.
            return fail("',' or ']' is expected");
        }
    }

    bool object(JsonValue& out, int depth)
    {
        ++m_pos;
        out = JsonValue::object();
        // The keys so far, so that an object of many keys is read in a time that grows with
        // its size, not with its square.
        std::unordered_set<std::string> keys;
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == '}') {
            ++m_pos;
            return true;
        }
        while (true) {
            skipBlanks();
            if (m_pos >= m_text.size() || m_text[m_pos] != '"')
                return fail("a key in quotes is expected");
            // Remembered so that a repeated key is reported at its opening quote, not after it.
            const std::size_t keyAt = m_pos;
            std::string key;
            if (!string(key))
                return false;
            if (!keys.insert(key).second) {
                m_pos = keyAt;
                return fail("the key \"" + messageText(key) + "\" is given twice");
            }
            skipBlanks();
            if (m_pos >= m_text.size() || m_text[m_pos] != ':')
                return fail("':' is expected after a key");
            ++m_pos;
            skipBlanks();
            JsonValue item;
            if (!value(item, depth))
                return false;
            // add() suffices, since the set has just shown the key to be new.
            out.add(std::move(key), std::move(item));
            skipBlanks();
            if (m_pos < m_text.size() && m_text[m_pos] == ',') {
                ++m_pos;
                continue;
            }
            if (m_pos < m_text.size() && m_text[m_pos] == '}') {
                ++m_pos;
                return true;
            }
            return fail("',' or '}' is expected");
        }
    }

    // A view of the caller's text, which must stay alive while the parser runs.
    std::string_view m_text;
    // The next byte to read, from 0 to the size of the text; after a failure, the place to report.
    std::size_t m_pos = 0;
    // The reason alone; run() puts the line and column in front.
    std::string m_error;
};

void writeString(std::string& out, const std::string& text)
{
    out += '"';
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (c < 0x20) {
                static constexpr char Hex[] = "0123456789abcdef";
                out += "\\u00";
                out += Hex[c >> 4];
                out += Hex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

// Short lists of scalars stay on one line: "quantities": ["qext", "qsca"].
bool isFlat(const JsonValue& value)
{
    // The kinds of the items decide, not their number, so a long list of numbers also stays on one
    // line.
    if (!value.isArray())
        return false;
    for (const JsonValue& item : value.items())
        if (item.isArray() || item.isObject())
            return false;
    return true;
}

// Starts right where out ends and adds no newline after the value; the caller has placed any
// indentation, key and comma. indent is that of the line the value begins on, so the closing
// bracket lines up with it and the contents stand two further in.
void write(std::string& out, const JsonValue& value, int indent)
{
    const std::string inner(static_cast<std::size_t>(indent + 2), ' ');
    const std::string outer(static_cast<std::size_t>(indent), ' ');
    switch (value.type()) {
    case JsonValue::Type::Null:
        out += "null";
        break;
    case JsonValue::Type::Bool:
        out += value.asBool() ? "true" : "false";
        break;
    case JsonValue::Type::Number:
        // JSON has no infinities or NaN: they are written as null.
        out += std::isfinite(value.asNumber()) ? formatNumber(value.asNumber()) : "null";
        break;
    case JsonValue::Type::String:
        writeString(out, value.asString());
        break;
    case JsonValue::Type::Array:
        if (value.items().empty()) {
            out += "[]";
        } else if (isFlat(value)) {
            out += '[';
            for (std::size_t i = 0; i < value.items().size(); ++i) {
                if (i > 0)
                    out += ", ";
                write(out, value.items()[i], indent);
            }
            out += ']';
        } else {
            out += "[\n";
            for (std::size_t i = 0; i < value.items().size(); ++i) {
                out += inner;
                write(out, value.items()[i], indent + 2);
                // A comma between items but none after the last, which the parser would refuse.
                out += i + 1 < value.items().size() ? ",\n" : "\n";
            }
            out += outer + "]";
        }
        break;
    case JsonValue::Type::Object:
        // Without this, an empty object would be spread over two lines.
        if (value.members().empty()) {
            out += "{}";
            break;
        }
        out += "{\n";
        for (std::size_t i = 0; i < value.members().size(); ++i) {
            out += inner;
            writeString(out, value.members()[i].first);
            out += ": ";
            write(out, value.members()[i].second, indent + 2);
            out += i + 1 < value.members().size() ? ",\n" : "\n";
        }
        out += outer + "}";
        break;
    }
}

} // namespace

// Strings are copied out of the text while parsing, so the result does not depend on text
// afterwards.
JsonParse parseJson(std::string_view text) { return Parser(text).run(); }

std::string writeJson(const JsonValue& value)
{
    std::string out;
    write(out, value, 0);
    out += '\n';
    return out;
}

// Makes text fit for one line of a message by escaping control characters. Quotes and backslashes
// stay as they are, so the result is for reading, not for parsing back. longest is measured in
// bytes of output, and the result can exceed it by an escape, by continuation bytes and by the
// dots: with 3, "abcdef" gives "abc...".
std::string messageText(std::string_view text, std::size_t longest)
{
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool continuation = (c & 0xC0) == 0x80;
        // A character's continuation bytes stay with it, but no more than a character has.
        if (out.size() >= longest && (!continuation || out.size() >= longest + 3)) {
            out += "...";
            break;
        }
        // C1 controls are U+0080 to U+009F, in UTF-8 0xC2 0x80 to 0xC2 0x9F.
        const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F || c1) {
            const unsigned code = c1 ? static_cast<unsigned char>(text[++i]) : c;
            out += "\\u00";
            out += Hex[code >> 4];
            out += Hex[code & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Without a precision, to_chars gives the shortest text that reads back as the same double,
// whatever the locale: 0.1 stays "0.1". The words for NaN and the infinities are for other uses,
// since write() puts null in their place.
std::string formatNumber(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    // The longest result for a double, such as -2.2250738585072014e-308, has 24 characters, so the
    // conversion cannot run out of room. to_chars adds no terminating zero, hence the string is
    // built from the range up to ptr.
    std::array<char, 32> buffer{};
    const auto [ptr, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)ec;
    return std::string(buffer.data(), ptr);
}

} // namespace orvane::plot

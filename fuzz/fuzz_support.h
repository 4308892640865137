#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

// Helpers shared by the fuzz targets. Each target is one LLVMFuzzerTestOneInput; built with
// ORVANE_FUZZ it runs under libFuzzer, otherwise fuzz_replay.cpp runs it over a corpus.

namespace orvane::fuzz {

// Reports a broken property of the code under test and aborts, so that libFuzzer keeps the
// input that broke it.
[[noreturn]] inline void fail(const char* file, int line, const char* property,
                              const std::string& detail)
{
    std::fprintf(stderr, "%s:%d: property broken: %s\n  %s\n", file, line, property,
                 detail.c_str());
    std::fflush(stderr);
    std::abort();
}

// Values taken one after another from the front of the input; once it is used up every value
// is 0 and every text empty.
class InputReader
{
public:
    InputReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::size_t remaining() const { return m_size - m_used; }

    std::uint8_t byte() { return m_used < m_size ? m_data[m_used++] : 0; }

    std::uint32_t u32()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | byte();
        return value;
    }

    // A value from lowest to highest (both included), spread over the 32 bits taken.
    std::uint32_t inRange(std::uint32_t lowest, std::uint32_t highest)
    {
        const std::uint64_t span = std::uint64_t{highest} - lowest + 1;
        return static_cast<std::uint32_t>(lowest + u32() % span);
    }

    // Any double at all, from the 64 bits taken (NaN, infinities and subnormals too).
    double rawDouble()
    {
        const std::uint64_t high = u32();
        return std::bit_cast<double>(high << 32 | u32());
    }

    // A value from lowest to highest, spread evenly over the logarithm.
    double logUniform(double lowest, double highest)
    {
        const double t = u32() / 4294967295.0;
        return lowest * std::pow(highest / lowest, t);
    }

    float floatFromBits(std::uint32_t bits)
    {
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // The text up to the next line feed (which is dropped) or the end of the input.
    std::string line()
    {
        std::string text;
        while (m_used < m_size && m_data[m_used] != '\n')
            text.push_back(static_cast<char>(m_data[m_used++]));
        if (m_used < m_size)
            ++m_used;
        return text;
    }

    std::string rest()
    {
        std::string text(reinterpret_cast<const char*>(m_data) + m_used, m_size - m_used);
        m_used = m_size;
        return text;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_used = 0;
};

// A text shown in a report: printable characters as they are, others as \xNN.
inline std::string printable(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
    }
    return out + "\"";
}

// A private directory for the files a target makes, made at the first call and removed at
// exit.
inline const std::filesystem::path& workDirectory()
{
    static const std::filesystem::path directory = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-fuzz-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(workDirectory(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return directory;
}

// A number in a report, with every digit a single has.
inline std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

} // namespace orvane::fuzz

// Checks a property of the code under test; detail is an expression giving a std::string.
#define ORVANE_FUZZ_CHECK(condition, detail)                                                       \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::orvane::fuzz::fail(__FILE__, __LINE__, #condition, (detail));                        \
    } while (false)

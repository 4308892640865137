// The plot-file reader on any file contents: never a fault; either the file is read, into
// settings that pass every check, or it is refused with one clear line ("key: reason" or
// "line N, column M: reason", printable, of bounded length) and the defaults. A file that is
// read is written out again, and that text reads back to settings that write out to the same
// text: what the writer keeps of a plot survives a save and an open.
//
// Input: the text of the file itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "plot/plot_checks.h"
#include "plot/plot_file.h"

namespace {

using namespace orvane;
using fuzz::printable;

// The longest refusal a file can bring about: a key path and a reason, with what it quotes
// from the file shortened.
constexpr std::size_t MaxMessageLength = 1024;

void checkMessage(const std::string& error, const std::string& text)
{
    ORVANE_FUZZ_CHECK(error.size() <= MaxMessageLength,
                      "a refusal of " + std::to_string(error.size()) + " bytes for the file " +
                          printable(text.substr(0, 200)));
    const std::size_t colon = error.find(": ");
    ORVANE_FUZZ_CHECK(colon != std::string::npos && colon > 0 && colon + 2 < error.size(),
                      "a refusal without its key and reason: " + printable(error));
    for (std::size_t i = 0; i < error.size(); ++i) {
        const auto byte = static_cast<unsigned char>(error[i]);
        // C1 controls, U+0080 to U+009F, are 0xC2 0x80 to 0xC2 0x9F.
        const auto next = i + 1 < error.size() ? static_cast<unsigned char>(error[i + 1]) : 0;
        ORVANE_FUZZ_CHECK(byte >= 0x20 && byte != 0x7F &&
                              !(byte == 0xC2 && next >= 0x80 && next <= 0x9F),
                          "a control character in the refusal " + printable(error));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const plot::PlotFileParse parse = plot::parsePlotFile(text);
    const std::string defaults = plot::plotFileText(plot::PlotSettings());
    if (!parse.ok()) {
        checkMessage(parse.error, text);
        ORVANE_FUZZ_CHECK(plot::plotFileText(parse.settings) == defaults,
                          "a refused file left settings behind: " + printable(parse.error));
        return 0;
    }
    const plot::Problem problem = plot::checkSettings(parse.settings);
    ORVANE_FUZZ_CHECK(problem.ok(), "a file read into settings that its checks refuse: " +
                                        printable(problem.key + ": " + problem.reason));

    const std::string written = plot::plotFileText(parse.settings);
    const plot::PlotFileParse back = plot::parsePlotFile(written);
    ORVANE_FUZZ_CHECK(back.ok(), "the written file does not read back: " + printable(back.error) +
                                     "\n  written: " + printable(written));
    const std::string again = plot::plotFileText(back.settings);
    ORVANE_FUZZ_CHECK(again == written, "the file read back differs:\n  first:  " +
                                            printable(written) + "\n  second: " + printable(again));
    return 0;
}

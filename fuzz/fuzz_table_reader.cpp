// The batch table reader over any bytes, and orvane-batch mie over the tables it reads. The
// reader splits every line it gives into fields that lie within that line, finds each column
// it names, and keeps its bound on the length of a line; a number is read alike by parseNumber
// and readNumber, and one beyond the range of a double as the nearest finite one. The command ends
// with a status of 0, 1 or 2, writes no NaN or infinity, and gives every row of its output the
// header's number of fields.
//
// Input: the bound on a line's length (1 byte: 8 to 263 bytes, or none), whether the command
// runs too (1 byte), then the table itself.

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/mie_command.h"
#include "batch/table_reader.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace orvane;

// The fields of one CSV line of the command's output, a double-quoted field holding commas.
std::vector<std::string_view> fieldsOf(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] == '"') {
            quoted = !quoted;
        } else if (i == line.size() || (line[i] == ',' && !quoted)) {
            fields.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

bool notFinite(std::string_view field)
{
    if (!field.empty() && (field.front() == '-' || field.front() == '+'))
        field.remove_prefix(1);
    return field == "nan" || field == "inf" || field == "NaN" || field == "Inf";
}

void checkReader(const std::string& table, std::size_t bound)
{
    std::istringstream in(table);
    batch::TableReader reader(in, bound);
    if (!reader.readHeader())
        return;
    const std::vector<std::string>& columns = reader.columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int found = reader.column(columns[i]);
        ORVANE_FUZZ_CHECK(found >= 0 && columns[static_cast<std::size_t>(found)] == columns[i],
                          "column " + fuzz::printable(columns[i]) + " not found by its name");
    }
    std::vector<std::string_view> fields;
    long lastLine = reader.lineNumber();
    for (int rows = 0; rows < 10000 && reader.next(fields); ++rows) {
        ORVANE_FUZZ_CHECK(reader.lineNumber() > lastLine, "the line number did not advance");
        lastLine = reader.lineNumber();
        if (reader.tooLong())
            ORVANE_FUZZ_CHECK(fields.empty(), "a line beyond the bound was split");
        for (const std::string_view field : fields) {
            ORVANE_FUZZ_CHECK(field.size() <= reader.maxLineLength(),
                              "a field longer than a line may be: " + fuzz::printable(field));
            double parsed = 0.0, read = 0.0;
            const bool ok = batch::parseNumber(field, parsed);
            const batch::NumberRead outcome = batch::readNumber(field, read);
            ORVANE_FUZZ_CHECK(ok == (outcome == batch::NumberRead::Ok),
                              "parseNumber and readNumber disagree on " + fuzz::printable(field));
            if (ok)
                ORVANE_FUZZ_CHECK(parsed == read || (std::isnan(parsed) && std::isnan(read)),
                                  "two readings of " + fuzz::printable(field));
            // Beyond the range of a double: the nearest finite double of its sign, never 0.
            if (outcome == batch::NumberRead::OutOfRange)
                ORVANE_FUZZ_CHECK(std::isfinite(read) && read != 0.0,
                                  "a number out of range read as " + fuzz::number(read) + " from " +
                                      fuzz::printable(field));
        }
    }
}

void checkCommand(const std::string& table)
{
    std::istringstream in(table);
    std::ostringstream out, err;
    const std::string_view args[] = {"--threads", "1", "--angles", "0,90,180", "--mueller"};
    const int status = batch::mieCommand(args, in, out, err);
    ORVANE_FUZZ_CHECK(status >= 0 && status <= 2, "status " + std::to_string(status));
    std::istringstream lines(out.str());
    std::string line;
    std::size_t expected = 0;
    while (std::getline(lines, line)) {
        const std::vector<std::string_view> fields = fieldsOf(line);
        if (expected == 0)
            expected = fields.size();
        ORVANE_FUZZ_CHECK(fields.size() == expected, "a row of " + std::to_string(fields.size()) +
                                                         " fields under a header of " +
                                                         std::to_string(expected) + ": " +
                                                         fuzz::printable(line));
        // A refused row echoes what it was given; a computed row (its error field, the last,
        // empty) holds finite values only.
        if (fields.back().empty())
            for (const std::string_view field : fields)
                ORVANE_FUZZ_CHECK(!notFinite(field),
                                  "a value that is not finite in the row " + fuzz::printable(line));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InputReader input(data, size);
    const std::uint8_t bound = input.byte();
    const bool command = input.byte() % 2 == 1;
    const std::string table = input.rest();
    checkReader(table, bound == 255 ? std::string::npos : std::size_t{8} + bound);
    // A few rows only: each is a sphere of up to x = 1e6.
    std::size_t lineCount = 0;
    for (const char c : table)
        lineCount += c == '\n' ? 1 : 0;
    if (command && lineCount <= 6 && table.size() <= 4096)
        checkCommand(table);
    return 0;
}

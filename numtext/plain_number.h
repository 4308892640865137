#pragma once

// Number texts for files and pipes read by other programs (CSV exports, the batch commands'
// tables, the Python module's messages): the C locale's form whatever locale the process runs
// under (Qt's application object sets the C library's locale from the environment, after which
// printf would write "1,42"), through std::to_chars.

#include <string>

namespace orvane {

// Appends v with 17 significant digits, as printf's "%.17g" would in the C locale (so it reads
// back as the same double): 0.1 -> "0.10000000000000001", 2 -> "2",
// 1e-300 -> "1.0000000000000001e-300".
void appendDouble(std::string& out, double v);

// Appends v with 9 significant digits, as printf's "%.9g" would in the C locale (so it reads
// back as the same single), and "nan" for every NaN: 1.42f -> "1.41999996", 10 -> "10",
// 2e-5f -> "1.99999995e-05", 1e9f -> "1e+09".
void appendSingle(std::string& out, float v);

// Appends v in its shortest form that reads back exactly: 0.5 -> "0.5", 30 -> "30".
void appendShortest(std::string& out, double v);

// Appends v with digits significant digits (1 to 17), as printf's "%.*g" would in the C
// locale: (0.30000000000000004, 12) -> "0.3", (12345678, 6) -> "1.23457e+07".
void appendGeneral(std::string& out, double v, int digits);

} // namespace orvane

#pragma once

// Number texts of the batch commands' output.

#include <string>

namespace orvane::batch {

// Appends v with 17 significant digits, as printf's "%.17g" would (so it reads back as the
// same double): 0.1 -> "0.10000000000000001", 2 -> "2", 1e-300 -> "1.0000000000000001e-300".
void appendDouble(std::string& out, double v);

// Appends v with 9 significant digits, as printf's "%.9g" would (so it reads back as the same
// single), and "nan" for every NaN: 1.42f -> "1.41999996", 10 -> "10", 2e-5f -> "1.99999995e-05",
// 1e9f -> "1e+09".
void appendSingle(std::string& out, float v);

// Appends v in its shortest form that reads back exactly: 0.5 -> "0.5", 30 -> "30".
void appendShortest(std::string& out, double v);

} // namespace orvane::batch

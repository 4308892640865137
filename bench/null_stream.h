#pragma once

// An output stream that counts nothing and keeps nothing, for benchmarks of commands whose
// output is not the point.

#include <streambuf>

namespace orvane::bench {

class NullBuffer : public std::streambuf
{
protected:
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    int overflow(int c) override { return c; }
};

} // namespace orvane::bench

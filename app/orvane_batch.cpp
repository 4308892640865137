#include <cstdio>
#include <cstring>

namespace {

const char* const Usage = R"(Usage: orvane-batch COMMAND [OPTIONS]

Runs Orvane's Mie scattering computations from the command line.

Commands:
  --help         show this text
)";

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(Usage, stdout);
        return argc < 2 ? 1 : 0;
    }
    std::fprintf(stderr, "orvane-batch: unknown command '%s' (see orvane-batch --help)\n", argv[1]);
    return 2;
}

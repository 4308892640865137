#include "help_path.h"

namespace orvane {

std::string helpFilePathFor(std::string_view programFile)
{
    const std::size_t separator = programFile.find_last_of("/\\:");
    const std::string_view directory = separator == std::string_view::npos
                                           ? std::string_view{}
                                           : programFile.substr(0, separator + 1);
    std::string path(directory);
    if (directory.size() + 13 <= MaxHelpPathLength)
        path += HelpFileName;
    else
        path += '?';
    return path;
}

} // namespace orvane

/*
 * Works out where the help file lies from the program's own path: findHelpFile builds the name
 * beside the program as text and asks isFile only to choose between that and the installed place.
 */
#include "help_path.h"

#include <filesystem>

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

std::string findHelpFile(std::string_view programFile,
                         const std::function<bool(const std::string&)>& isFile)
{
    std::string beside = helpFilePathFor(programFile);
    if (!beside.ends_with(HelpFileName) || beside.size() == HelpFileName.size() || isFile(beside))
        return beside;
    std::string installed = beside.substr(0, beside.size() - HelpFileName.size());
    installed += InstalledHelpDirectory;
    installed += HelpFileName;
    // Works on the text alone, so "bin/.." drops out even where bin is a link to another
    // directory.
    installed = std::filesystem::path(installed).lexically_normal().string();
    return isFile(installed) ? installed : beside;
}

} // namespace orvane

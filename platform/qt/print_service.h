#pragma once

#include <string_view>

namespace orvane {

// The resolution in dots per inch that the system's print service prints on printerName with
// by default (for a "name/instance" queue, the named queue's); 0 when it is not known. Qt
// gives a native job a resolution of its own (1200 dots per inch on CUPS) whatever the
// printer's, so a job that addresses printer dots must ask the service.
int printServiceResolution(std::string_view printerName);

} // namespace orvane

#pragma once

#include <string>
#include <string_view>

namespace orvane {

// The resolution in dots per inch that the system's print service prints on printerName with
// by default (for a "name/instance" queue, the named queue's); 0 when it is not known. Qt
// gives a native job a resolution of its own (1200 dots per inch on CUPS) whatever the
// printer's, so a job that addresses printer dots must ask the service.
int printServiceResolution(std::string_view printerName);

// The number of the newest job this user has on printerName (any state); 0 when there is none
// or the service cannot tell. Asked before a job is sent, so that the job can be found after.
int newestPrintJob(std::string_view printerName);

// After a job was sent to printerName (Qt sends it when the painter ends and reports nothing
// of what the service answered): why the service will not print it, or empty when it took the
// job or cannot tell. The service refusing the job (a queue that rejects jobs, an unknown
// queue) gives its own words, e.g. "Destination "Lab" is not accepting jobs."; the job found
// after jobBefore aborted or cancelled gives that.
std::string printJobProblem(std::string_view printerName, int jobBefore);

} // namespace orvane

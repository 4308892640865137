/*
 * Asks CUPS for a printer's default resolution and for the fate of a job, or answers "not known"
 * in a build without CUPS. To learn what became of a job, a caller takes newestPrintJob, sends the
 * job and passes that number to printJobProblem, on the thread that sent it, since CUPS keeps its
 * last error per thread.
 */
#include "print_service.h"

#include <algorithm>
#include <cmath>
#include <string>

#if defined(ORVANE_HAVE_CUPS)
#include <cups/cups.h>
#endif

namespace orvane {

#if defined(ORVANE_HAVE_CUPS)

namespace {

// The queue of a "name/instance" printer name: the service knows jobs by queue.
std::string queueOf(std::string_view printerName)
{
    // "Lab/draft" gives "Lab"; without a slash find returns npos and the whole name is kept.
    return std::string(printerName.substr(0, printerName.find('/')));
}

} // namespace

int printServiceResolution(std::string_view printerName)
{
    const std::string name = queueOf(printerName);
    const std::string instance = printerName.find('/') == std::string_view::npos
                                     ? std::string()
                                     : std::string(printerName.substr(printerName.find('/') + 1));
    // A null name asks for the default printer, a null instance for the plain queue.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.empty() ? nullptr : name.c_str(),
                                         instance.empty() ? nullptr : instance.c_str());
    if (!dest)
        return 0;
    int dotsPerInch = 0;
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
        if (ipp_attribute_t* resolution =
                cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
            int vertical = 0;
            ipp_res_t units = IPP_RES_PER_INCH;
            // Only the horizontal figure is used: 600 x 300 gives 600. A value of 118 per cm
            // becomes 299.72, rounded to 300.
            const int horizontal = ippGetResolution(resolution, 0, &vertical, &units);
            dotsPerInch = units == IPP_RES_PER_CM ? static_cast<int>(std::lround(horizontal * 2.54))
                                                  : horizontal;
        }
        cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, dest);
    return dotsPerInch > 0 ? dotsPerInch : 0;
}

int newestPrintJob(std::string_view printerName)
{
    const std::string queue = queueOf(printerName);
    cups_job_t* jobs = nullptr;
    // Finished jobs are listed too: one left out here could later pass for the job just sent. On
    // failure count is -1, so the loop is skipped and 0 is returned.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 1, CUPS_WHICHJOBS_ALL);
    int newest = 0;
    for (int i = 0; i < count; ++i)
        newest = std::max(newest, jobs[i].id);
    cupsFreeJobs(count, jobs);
    return newest;
}

// The last error is read before cupsGetJobs2 is called, whose own outcome would replace it.
std::string printJobProblem(std::string_view printerName, int jobBefore)
{
    // What the service answered to the job's submission, the last request of this thread.
    if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        const char* words = cupsLastErrorString();
        return words && *words ? std::string(words)
                               : std::string("The print service did not accept the job.");
    }
    const std::string queue = queueOf(printerName);
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 1, CUPS_WHICHJOBS_ALL);
    // Points into jobs, so its state is read before the list is freed. With jobBefore 41 and jobs
    // 40, 41 and 43, job 43 is taken.
    const cups_job_t* sent = nullptr;
    for (int i = 0; i < count; ++i)
        if (jobs[i].id > jobBefore && (!sent || jobs[i].id > sent->id))
            sent = &jobs[i];
    std::string problem;
    if (sent && sent->state == IPP_JSTATE_ABORTED)
        problem = "The print service aborted the job.";
    else if (sent && sent->state == IPP_JSTATE_CANCELED)
        problem = "The job was cancelled at the print service.";
    cupsFreeJobs(count, jobs);
    return problem;
}

#else

int printServiceResolution(std::string_view) { return 0; }

int newestPrintJob(std::string_view) { return 0; }

std::string printJobProblem(std::string_view, int) { return {}; }

#endif

} // namespace orvane

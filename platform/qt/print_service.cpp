#include "print_service.h"

#include <cmath>
#include <string>

#if defined(ORVANE_HAVE_CUPS)
#include <cups/cups.h>
#endif

namespace orvane {

#if defined(ORVANE_HAVE_CUPS)

int printServiceResolution(std::string_view printerName)
{
    const std::string name(printerName.substr(0, printerName.find('/')));
    const std::string instance = printerName.find('/') == std::string_view::npos
                                     ? std::string()
                                     : std::string(printerName.substr(printerName.find('/') + 1));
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
            const int horizontal = ippGetResolution(resolution, 0, &vertical, &units);
            dotsPerInch = units == IPP_RES_PER_CM ? static_cast<int>(std::lround(horizontal * 2.54))
                                                  : horizontal;
        }
        cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, dest);
    return dotsPerInch > 0 ? dotsPerInch : 0;
}

#else

int printServiceResolution(std::string_view) { return 0; }

#endif

} // namespace orvane

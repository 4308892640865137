#include <string>
#include <utility>

#include "bindings.h"
#include "verify/verify.h"

namespace orvane::python {

void bindVerify(py::module_& module)
{
    // The same check as orvane-batch verify: (held, report text). The interpreter lock is
    // released while it computes.
    module.def("verify", [] {
        std::pair<bool, std::string> outcome;
        {
            const py::gil_scoped_release release;
            const verify::Report report =
                verify::verify(verify::shippedTables(), verify::allSimdPaths());
            outcome = {report.held(), verify::reportText(report)};
        }
        return outcome;
    });
}

} // namespace orvane::python

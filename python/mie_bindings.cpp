#include "bindings.h"

namespace orvane::python {

void bindMie(py::module_&) {}

} // namespace orvane::python

// orvane.IndexTable's compiled part: the library's reading and interpolation of index tables,
// so that the module and orvane-batch mie take the same index from the same table.

#include <sstream>
#include <string>
#include <vector>

#include "bindings.h"
#include "orvane/mie/index_table.h"

namespace orvane::python {
namespace {

using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

mie::IndexTable parseTable(const std::string& text, const std::string& name)
{
    std::istringstream in(text);
    mie::IndexTableError error;
    std::optional<mie::IndexTable> table = mie::IndexTable::parse(in, error);
    if (!table)
        throw py::value_error(name.empty() ? error.message
                                           : "the index table " + name + ", " + error.message);
    return std::move(*table);
}

// n and k at every wavelength (in the table's unit), as two arrays of the wavelengths' shape;
// ValueError naming the first wavelength outside the table's range.
py::tuple tableAt(const mie::IndexTable& table, const DoubleArray& wavelengths)
{
    const Shape shape(wavelengths.shape(), wavelengths.shape() + wavelengths.ndim());
    py::array_t<double> n = newArray<double>(shape);
    py::array_t<double> k = newArray<double>(shape);
    const double* w = wavelengths.data();
    double* nOut = n.mutable_data();
    double* kOut = k.mutable_data();
    const auto count = static_cast<std::size_t>(wavelengths.size());
    for (std::size_t i = 0; i < count; ++i)
        if (!table.at(w[i], nOut[i], kOut[i]))
            throw py::value_error("element " + elementIndex(i, shape) + ": " +
                                  table.outsideMessage(w[i]));
    return py::make_tuple(n, k);
}

std::vector<double> copyOf(std::span<const double> values)
{
    return {values.begin(), values.end()};
}

} // namespace

void bindIndexTable(py::module_& module)
{
    py::class_<mie::IndexTable>(module, "IndexTableCore")
        .def_static("parse", &parseTable, py::arg("text"), py::arg("name"))
        .def("at", &tableAt, py::arg("wavelengths"))
        .def_property_readonly("unit", &mie::IndexTable::unit)
        .def_property_readonly("unit_in_metres", &mie::IndexTable::unitInMetres)
        .def_property_readonly("wavelengths",
                               [](const mie::IndexTable& t) { return copyOf(t.wavelengths()); })
        .def_property_readonly("n", [](const mie::IndexTable& t) { return copyOf(t.n()); })
        .def_property_readonly("k", [](const mie::IndexTable& t) { return copyOf(t.k()); });
}

} // namespace orvane::python

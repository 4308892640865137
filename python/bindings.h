#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

namespace orvane::python {

namespace py = pybind11;

// The shape the inputs were broadcast to; element i of the flat inputs is element i of it in
// row-major order.
using Shape = std::vector<py::ssize_t>;

// The index of flat element i in `shape`, as numpy prints it: 11 of (4, 4) -> "[2, 3]";
// anything of shape () -> "[]".
std::string elementIndex(std::size_t flat, const Shape& shape);

// The shortest text that reads back as value: 1.33 -> "1.33", NaN -> "nan", 1e300 -> "1e+300".
std::string numberText(double value);

// Raises ValueError naming the element of `what`, the argument and its value:
//   ("element", 11, {4, 4}, "x", -1, "must be greater than 0")
//   -> "element [2, 3]: x = -1 must be greater than 0".
[[noreturn]] void refuseElement(const char* what, std::size_t flat, const Shape& shape,
                                const char* name, double value, const char* rule);

// The number of elements of `shape`, checked against the flat inputs' length.
std::size_t elementCount(const Shape& shape, std::size_t flatLength);

// A new C-ordered array of `shape` followed by `extra` (the per-angle axis, say).
template <typename T>
py::array_t<T> newArray(const Shape& shape, std::vector<py::ssize_t> extra = {})
{
    Shape full = shape;
    full.insert(full.end(), extra.begin(), extra.end());
    return py::array_t<T>(full);
}

// The threads argument: None for every core (0 here), otherwise a count of at least 1.
int threadCount(const py::object& threads);

void bindClassic(py::module_& module);
void bindMie(py::module_& module);
void bindDistribution(py::module_& module);

} // namespace orvane::python

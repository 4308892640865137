#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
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

// The number of elements of `shape`.
std::size_t elementCount(const Shape& shape);

// One input of the spheres, m, k or x: a value for each sphere, or one value for all of them (a
// number broadcast against arrays comes as one value rather than as a copy for every sphere).
template <typename T> class Column
{
public:
    Column(const py::array_t<T, py::array::c_style | py::array::forcecast>& values,
           std::size_t count)
        : m_data(values.data()), m_step(values.size() == 1 ? 0 : 1)
    {
        if (static_cast<std::size_t>(values.size()) != count && values.size() != 1)
            throw py::value_error(
                "m, k and x must hold one value for every sphere, or one for all");
    }
    T operator[](std::size_t i) const { return m_data[i * m_step]; }

private:
    const T* m_data;
    std::size_t m_step;
};

// A new C-ordered array of `shape` followed by `extra` (the per-angle axis, say), its elements
// not yet set; std::bad_alloc (MemoryError in Python) when it cannot be had.
// The memory is ours rather than numpy's: numpy asks the kernel for huge pages for a large
// array, and where memory is fragmented the first writes into such a fresh array took several
// times as long as with ordinary pages (0.21 s against 0.05 s for 64 MB here), a fifth of the
// time of a million small spheres.
template <typename T>
py::array_t<T> newArray(const Shape& shape, std::vector<py::ssize_t> extra = {})
{
    Shape full = shape;
    full.insert(full.end(), extra.begin(), extra.end());
    std::size_t count = 1;
    for (const py::ssize_t extent : full) {
        const auto n = static_cast<std::size_t>(extent);
        if (extent < 0 ||
            (n != 0 && count > std::numeric_limits<std::size_t>::max() / sizeof(T) / n))
            throw std::bad_alloc();
        count *= n;
    }
    auto data = std::make_unique_for_overwrite<T[]>(std::max<std::size_t>(count, 1));
    const py::capsule owner(data.get(), [](void* p) { delete[] static_cast<T*>(p); });
    return py::array_t<T>(full, data.release(), owner);
}

// The threads argument: None for every core (0 here), otherwise a count of at least 1.
int threadCount(const py::object& threads);

// Lets a long computation on the interpreter's main thread be interrupted (Ctrl-C). Made with
// the interpreter lock held; keepGoing() is asked without it, between blocks of work: about
// every 100 ms it takes the lock and lets Python run its pending signal handlers, and says
// false once one has raised. throwIfRaised(), with the lock held again, raises that exception.
class SignalPoll
{
public:
    SignalPoll();
    bool keepGoing();
    void throwIfRaised() const;

private:
    bool m_mainThread = false;
    bool m_raised = false;
    std::chrono::steady_clock::time_point m_last;
};

void bindClassic(py::module_& module);
void bindMie(py::module_& module);
void bindLayered(py::module_& module);
void bindIndexTable(py::module_& module);
void bindDistribution(py::module_& module);
void bindVerify(py::module_& module);

} // namespace orvane::python

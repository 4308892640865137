/*
 * Gives the binding files their shared helpers and defines the entry point of the compiled module.
 * Bad elements, shapes and thread counts become a Python ValueError with a readable message.
 * SignalPoll lets a long computation notice Ctrl+C: keepGoing is asked during the work, and
 * throwIfRaised afterwards passes the pending Python error on.
 */
#include <algorithm>
#include <charconv>

#include "bindings.h"

namespace orvane::python {

std::string elementIndex(std::size_t flat, const Shape& shape)
{
    // Peels indices off from the last axis, which varies fastest: flat 7 in shape (2, 4) gives 7 %
    // 4 = 3, then 1 % 2 = 1, so "[1, 3]". An extent of 0 counts as 1 to avoid dividing by zero.
    std::vector<std::size_t> index(shape.size());
    for (std::size_t d = shape.size(); d-- > 0;) {
        const auto extent = static_cast<std::size_t>(std::max<py::ssize_t>(shape[d], 1));
        index[d] = flat % extent;
        flat /= extent;
    }
    std::string text = "[";
    for (std::size_t d = 0; d < index.size(); ++d) {
        if (d > 0)
            text += ", ";
        text += std::to_string(index[d]);
    }
    return text + "]";
}

std::string numberText(double value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

void refuseElement(const char* what, std::size_t flat, const Shape& shape, const char* name,
                   double value, const char* rule)
{
    throw py::value_error(std::string(what) + ' ' + elementIndex(flat, shape) + ": " + name +
                          " = " + numberText(value) + ' ' + rule);
}

std::size_t elementCount(const Shape& shape)
{
    // An empty shape, a scalar, counts as one element; an extent of 0 makes the count 0.
    std::size_t count = 1;
    for (const py::ssize_t extent : shape) {
        if (extent < 0)
            throw py::value_error("a shape cannot have a negative extent");
        count *= static_cast<std::size_t>(extent);
    }
    return count;
}

int threadCount(const py::object& threads)
{
    if (threads.is_none())
        return 0;
    const std::string text = py::str(threads);
    // Whole numbers only (numpy's too); 2.5 threads is a mistake, not 2.
    const auto index = py::reinterpret_steal<py::object>(PyNumber_Index(threads.ptr()));
    if (!index) {
        // PyNumber_Index left its own error pending; it must go before another is raised.
        PyErr_Clear();
        throw py::value_error("threads must be None (every core) or a whole number, not " + text);
    }
    int overflow = 0;
    const long long count = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (overflow != 0 || count < 1 || count > 4096)
        throw py::value_error("threads must be None (every core) or a count from 1 to 4096, not " +
                              text);
    return static_cast<int>(count);
}

SignalPoll::SignalPoll() : m_last(std::chrono::steady_clock::now())
{
    // Python runs signal handlers on its main thread only.
    const py::module_ threading = py::module_::import("threading");
    m_mainThread = threading.attr("current_thread")().is(threading.attr("main_thread")());
}

// Can run with the interpreter lock released, as it takes the lock just for the check, at most
// once in 100 ms. After a handler raises, the answer stays false.
bool SignalPoll::keepGoing()
{
    if (!m_mainThread || m_raised)
        return !m_raised;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_last < std::chrono::milliseconds(100))
        return true;
    m_last = now;
    const py::gil_scoped_acquire lock;
    m_raised = PyErr_CheckSignals() != 0;
    return !m_raised;
}

// Needs the interpreter lock and the thread that ran keepGoing: error_already_set takes the error
// pending there.
void SignalPoll::throwIfRaised() const
{
    if (m_raised)
        throw py::error_already_set();
}

} // namespace orvane::python

PYBIND11_MODULE(_core, module)
{
    module.doc() = "The compiled core of the orvane package; use the functions of orvane.";
    orvane::python::bindClassic(module);
    orvane::python::bindMie(module);
    orvane::python::bindLayered(module);
    orvane::python::bindIndexTable(module);
    orvane::python::bindDistribution(module);
    orvane::python::bindVerify(module);
}

#include <algorithm>
#include <charconv>

#include "bindings.h"

namespace orvane::python {

std::string elementIndex(std::size_t flat, const Shape& shape)
{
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

std::size_t elementCount(const Shape& shape, std::size_t flatLength)
{
    std::size_t count = 1;
    for (const py::ssize_t extent : shape) {
        if (extent < 0)
            throw py::value_error("a shape cannot have a negative extent");
        count *= static_cast<std::size_t>(extent);
    }
    if (count != flatLength)
        throw py::value_error("the inputs do not hold as many elements as their shape");
    return count;
}

int threadCount(const py::object& threads)
{
    if (threads.is_none())
        return 0;
    const auto count = threads.cast<long long>();
    if (count < 1 || count > 4096)
        throw py::value_error("threads must be None (every core) or a count from 1 to 4096, not " +
                              std::to_string(count));
    return static_cast<int>(count);
}

} // namespace orvane::python

PYBIND11_MODULE(_core, module)
{
    module.doc() = "The compiled core of the orvane package; use the functions of orvane.";
    orvane::python::bindClassic(module);
    orvane::python::bindMie(module);
    orvane::python::bindDistribution(module);
}

// orvane.mie: the double-precision library over arrays of spheres, on every core.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "bindings.h"
#include "mie/mie.h"
#include "parallel_for.h"

namespace orvane::python {
namespace {

using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// What a quantity holds per sphere.
enum class Kind
{
    Scalar,  // one double
    Count,   // one integer
    Angular, // one double per angle
    Complex, // one complex per angle
    Moments, // one double per Legendre moment
};

struct Quantity
{
    const char* name;
    Kind kind;
};

// The quantities in the order a result lists them.
// clang-format off
constexpr Quantity Quantities[] = {
    {"qext", Kind::Scalar},  {"qsca", Kind::Scalar},  {"qabs", Kind::Scalar},
    {"qback", Kind::Scalar}, {"qpr", Kind::Scalar},   {"g", Kind::Scalar},
    {"albedo", Kind::Scalar}, {"terms", Kind::Count},
    {"s1", Kind::Complex},   {"s2", Kind::Complex},
    {"s11", Kind::Angular},  {"s12", Kind::Angular},  {"s33", Kind::Angular},
    {"s34", Kind::Angular},  {"pol", Kind::Angular},  {"phase", Kind::Angular},
    {"moments", Kind::Moments},
};
// clang-format on
constexpr std::size_t QuantityCount = std::size(Quantities);

// The value of quantity q of one sphere's result: a scalar, or the list to copy.
double scalarOf(std::size_t q, const mie::Result& r)
{
    const double values[] = {r.qExt, r.qSca, r.qAbs, r.qBack, r.qPr, r.g, r.albedo};
    return values[q];
}

const std::vector<double>& listOf(std::string_view name, const mie::Result& r)
{
    if (name == "s11")
        return r.s11;
    if (name == "s12")
        return r.s12;
    if (name == "s33")
        return r.s33;
    if (name == "s34")
        return r.s34;
    if (name == "pol")
        return r.polarization;
    if (name == "phase")
        return r.phase;
    return r.moments;
}

std::string knownNames()
{
    std::string names;
    for (const Quantity& q : Quantities) {
        if (!names.empty())
            names += ", ";
        names += q.name;
    }
    return names;
}

// The output of one quantity: the array and where its values go.
struct Output
{
    std::size_t quantity = 0;
    py::array array;
    void* data = nullptr;
    std::size_t width = 1; // values per sphere
};

std::vector<Output> makeOutputs(const std::vector<std::string>& names, const Shape& shape,
                                py::ssize_t angleCount, int momentCount)
{
    std::vector<Output> outputs;
    for (const std::string& name : names) {
        std::size_t q = 0;
        while (q < QuantityCount && name != Quantities[q].name)
            ++q;
        if (q == QuantityCount)
            throw py::value_error("unknown quantity '" + name + "'; the quantities are " +
                                  knownNames());
        if (std::any_of(outputs.begin(), outputs.end(),
                        [&](const Output& o) { return o.quantity == q; }))
            throw py::value_error("quantity '" + name + "' is asked for twice");
        Output out;
        out.quantity = q;
        switch (Quantities[q].kind) {
        case Kind::Scalar:
            out.array = newArray<double>(shape);
            break;
        case Kind::Count:
            out.array = newArray<std::int32_t>(shape);
            break;
        case Kind::Angular:
        case Kind::Complex:
            if (angleCount < 0)
                throw py::value_error("quantity '" + name + "' needs angles");
            out.width = static_cast<std::size_t>(angleCount);
            if (Quantities[q].kind == Kind::Complex)
                out.array = newArray<std::complex<double>>(shape, {angleCount});
            else
                out.array = newArray<double>(shape, {angleCount});
            break;
        case Kind::Moments:
            if (momentCount <= 0)
                throw py::value_error("quantity 'moments' needs moments > 0");
            out.width = static_cast<std::size_t>(momentCount);
            out.array = newArray<double>(shape, {momentCount});
            break;
        }
        out.data = out.array.mutable_data();
        outputs.push_back(std::move(out));
    }
    return outputs;
}

template <typename T> void copyList(const std::vector<T>& values, const Output& out, std::size_t i)
{
    // The library gives one value per angle or moment; anything else would leave a row of the
    // array unwritten.
    if (values.size() != out.width)
        throw std::logic_error(std::string("the library returned ") +
                               std::to_string(values.size()) + " values of " +
                               Quantities[out.quantity].name + " for " + std::to_string(out.width));
    std::copy(values.begin(), values.end(), static_cast<T*>(out.data) + i * out.width);
}

void store(const Output& out, std::size_t i, const mie::Result& r)
{
    const Quantity& q = Quantities[out.quantity];
    switch (q.kind) {
    case Kind::Scalar:
        static_cast<double*>(out.data)[i] = scalarOf(out.quantity, r);
        break;
    case Kind::Count:
        static_cast<std::int32_t*>(out.data)[i] = r.termCount;
        break;
    case Kind::Complex:
        copyList(std::string_view(q.name) == "s1" ? r.s1 : r.s2, out, i);
        break;
    case Kind::Angular:
    case Kind::Moments:
        copyList(listOf(q.name, r), out, i);
        break;
    }
}

// The angles are checked before any sphere is computed, so that a bad one is named by its
// place in the angle list.
void checkAngles(const DoubleArray& angles, mie::AngleUnit unit)
{
    const double* a = angles.data();
    const auto count = static_cast<std::size_t>(angles.size());
    const Shape shape(angles.shape(), angles.shape() + angles.ndim());
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(a[i]))
            refuseElement("angles", i, shape, "angle", a[i], "is not a finite number");
        if (unit == mie::AngleUnit::Degrees && !(a[i] >= 0 && a[i] <= 180))
            refuseElement("angles", i, shape, "angle", a[i], "must lie in [0, 180] degrees");
        if (unit == mie::AngleUnit::Cosine && !(a[i] >= -1 && a[i] <= 1))
            refuseElement("angles", i, shape, "cosine", a[i], "must lie in [-1, 1]");
    }
}

[[noreturn]] void refuseSphere(std::size_t flat, const Shape& shape, double m, double k, double x,
                               mie::Status status)
{
    if (status.code == mie::ErrorCode::OutOfMemory)
        throw std::bad_alloc();
    throw py::value_error("element " + elementIndex(flat, shape) + " (m = " + numberText(m) +
                          ", k = " + numberText(k) + ", x = " + numberText(x) +
                          "): " + std::string(status.message()));
}

// Computes every sphere of the flat inputs m, k, x (the elements of `shape`). angles (None for
// no angles at all) is one list for all spheres, or one list per sphere along its last axis;
// a refused angle is named by its index in it. The names choose the quantities returned, in the
// order of Quantities.
py::dict mieSpheres(const DoubleArray& m, const DoubleArray& k, const DoubleArray& x,
                    const Shape& shape, const py::object& anglesArgument,
                    const std::string& angleUnit, const std::string& normalization, int momentCount,
                    const std::vector<std::string>& names, const py::object& threads)
{
    const std::size_t count = elementCount(shape, static_cast<std::size_t>(m.size()));
    if (static_cast<std::size_t>(k.size()) != count || static_cast<std::size_t>(x.size()) != count)
        throw py::value_error("m, k and x must hold one value for every sphere");
    const int requested = threadCount(threads);

    mie::Input base;
    if (angleUnit == "degrees")
        base.angleUnit = mie::AngleUnit::Degrees;
    else if (angleUnit == "cosine")
        base.angleUnit = mie::AngleUnit::Cosine;
    else
        throw py::value_error("angle_unit must be 'degrees' or 'cosine', not '" + angleUnit + "'");
    const auto parsed = mie::parsePhaseNormalization(normalization);
    if (!parsed) {
        std::string known;
        for (const mie::PhaseNormalization n : mie::allPhaseNormalizations())
            known += (known.empty() ? "" : ", ") + std::string(mie::phaseNormalizationName(n));
        throw py::value_error("unknown normalization '" + normalization +
                              "'; the normalizations are " + known);
    }
    base.normalization = *parsed;
    if (momentCount < 0 || momentCount > mie::MaxMomentCount)
        throw py::value_error("moments must be from 0 to " + std::to_string(mie::MaxMomentCount) +
                              ", not " + std::to_string(momentCount));
    base.momentCount = momentCount;

    DoubleArray angles;
    py::ssize_t angleCount = -1;
    std::size_t angleStride = 0;
    if (!anglesArgument.is_none()) {
        angles = anglesArgument.cast<DoubleArray>();
        if (angles.ndim() < 1)
            throw py::value_error("angles must be a list of angles");
        angleCount = angles.shape(angles.ndim() - 1);
        const std::size_t rows =
            angleCount == 0 ? 1 : static_cast<std::size_t>(angles.size() / angleCount);
        if (rows != 1 && rows != count)
            throw py::value_error("angles must hold one list for all spheres or one per sphere");
        checkAngles(angles, base.angleUnit);
        angleStride = rows == 1 ? 0 : static_cast<std::size_t>(angleCount);
    }

    std::vector<Output> outputs = makeOutputs(names, shape, angleCount, momentCount);
    const double* mIn = m.data();
    const double* kIn = k.data();
    const double* xIn = x.data();
    const double* anglesIn = angleCount >= 0 ? angles.data() : nullptr;

    constexpr std::size_t None = std::numeric_limits<std::size_t>::max();
    std::atomic<std::size_t> firstRefused{None};
    mie::Status refusal;
    std::mutex refusalLock;
    {
        py::gil_scoped_release release;
        constexpr std::size_t Block = 256;
        const int workers = workerCount(count, requested, Block);
        std::vector<mie::Workspace> workspaces(static_cast<std::size_t>(workers));
        std::vector<mie::Result> results(static_cast<std::size_t>(workers));
        parallelFor(count, workers, Block, [&](std::size_t begin, std::size_t end, int worker) {
            mie::Workspace& workspace = workspaces[static_cast<std::size_t>(worker)];
            mie::Result& result = results[static_cast<std::size_t>(worker)];
            mie::Input input = base;
            for (std::size_t i = begin; i < end; ++i) {
                // Past a refused sphere nothing is needed: only the first one is reported.
                if (i > firstRefused.load(std::memory_order_relaxed))
                    return;
                input.m = mIn[i];
                input.k = kIn[i];
                input.x = xIn[i];
                if (anglesIn)
                    input.angles = std::span<const double>(anglesIn + i * angleStride,
                                                           static_cast<std::size_t>(angleCount));
                const mie::Status status = mie::compute(input, workspace, result);
                if (!status.ok()) {
                    const std::lock_guard<std::mutex> lock(refusalLock);
                    if (i < firstRefused.load()) {
                        firstRefused = i;
                        refusal = status;
                    }
                    return;
                }
                for (const Output& out : outputs)
                    store(out, i, result);
            }
        });
    }
    const std::size_t refused = firstRefused.load();
    if (refused != None)
        refuseSphere(refused, shape, mIn[refused], kIn[refused], xIn[refused], refusal);

    py::dict out;
    for (const Output& o : outputs)
        out[Quantities[o.quantity].name] = o.array;
    return out;
}

py::list quantityNames()
{
    py::list names;
    for (const Quantity& q : Quantities)
        names.append(q.name);
    return names;
}

py::list normalizationNames()
{
    py::list names;
    for (const mie::PhaseNormalization n : mie::allPhaseNormalizations())
        names.append(std::string(mie::phaseNormalizationName(n)));
    return names;
}

std::vector<double> evenGrid(int count)
{
    if (count < 0 || count > 10'000'000)
        throw py::value_error("an even grid needs a count from 0 to 10000000, not " +
                              std::to_string(count));
    return mie::evenAngleGrid(count);
}

} // namespace

void bindMie(py::module_& module)
{
    module.def("mie_spheres", &mieSpheres, py::arg("m"), py::arg("k"), py::arg("x"),
               py::arg("shape"), py::arg("angles"), py::arg("angle_unit"), py::arg("normalization"),
               py::arg("moments"), py::arg("quantities"), py::arg("threads"));
    module.def("mie_quantities", &quantityNames);
    module.def("mie_normalizations", &normalizationNames);
    module.def("even_angle_grid", &evenGrid, py::arg("count"));
}

} // namespace orvane::python

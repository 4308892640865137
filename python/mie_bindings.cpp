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
#include "orvane/mie/distribution_parameters.h"
#include "orvane/mie/mie.h"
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

// A quantity and the member of the library's result that holds it (the one for its kind).
struct Quantity
{
    const char* name;
    Kind kind;
    // These four default to null, and store dereferences the one that belongs to the kind, so an
    // entry whose kind and member disagree would dereference null.
    double mie::Result::*scalar = nullptr;
    int mie::Result::*count = nullptr;
    // Shared by two kinds, the per-angle lists and the moments; only the kind tells how long the
    // list should be.
    std::vector<double> mie::Result::*real = nullptr;
    std::vector<std::complex<double>> mie::Result::*complex = nullptr;
};

// This and the two helpers below fill Quantity by position, so the order of its fields cannot
// change without changing them and the entries written out in the table.
constexpr Quantity scalar(const char* name, double mie::Result::*member)
{
    return {name, Kind::Scalar, member};
}
constexpr Quantity angular(const char* name, std::vector<double> mie::Result::*member)
{
    // The two nulls step over scalar and count to reach real.
    return {name, Kind::Angular, nullptr, nullptr, member};
}
constexpr Quantity amplitude(const char* name,
                             std::vector<std::complex<double>> mie::Result::*member)
{
    return {name, Kind::Complex, nullptr, nullptr, nullptr, member};
}

// The quantities in the order a result lists them by default.
constexpr Quantity Quantities[] = {
    scalar("qext", &mie::Result::qExt),
    scalar("qsca", &mie::Result::qSca),
    scalar("qabs", &mie::Result::qAbs),
    scalar("qback", &mie::Result::qBack),
    scalar("qpr", &mie::Result::qPr),
    scalar("g", &mie::Result::g),
    scalar("albedo", &mie::Result::albedo),
    {"terms", Kind::Count, nullptr, &mie::Result::termCount},
    amplitude("s1", &mie::Result::s1),
    amplitude("s2", &mie::Result::s2),
    angular("s11", &mie::Result::s11),
    angular("s12", &mie::Result::s12),
    angular("s33", &mie::Result::s33),
    angular("s34", &mie::Result::s34),
    angular("pol", &mie::Result::polarization),
    angular("phase", &mie::Result::phase),
    {"moments", Kind::Moments, nullptr, nullptr, &mie::Result::moments},
};
// Also serves as the result of a failed search in makeOutputs, being one past the last valid
// index.
constexpr std::size_t QuantityCount = std::size(Quantities);

// Joins the table's names with commas for the error message, so a quantity added to the table
// shows up there without further work.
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
    // An index into Quantities; the kind, name and member are looked up there and not copied.
    std::size_t quantity = 0;
    py::array array;
    // Points into array's memory, so it stays good while this Output, or another handle to the
    // same array, exists. Moving an Output into the vector leaves the memory where it is.
    void* data = nullptr;
    std::size_t width = 1; // values per sphere
};

// Finds each name in the table and allocates its array according to the kind, keeping the order
// asked for. It refuses unknown and repeated names and lists whose length is not given. It creates
// Python arrays, so it has to run before the interpreter's lock is released.
std::vector<Output> makeOutputs(const std::vector<std::string>& names, const Shape& shape,
                                py::ssize_t angleCount, long long momentCount)
{
    std::vector<Output> outputs;
    for (const std::string& name : names) {
        // A plain search through the table; ending at QuantityCount means that the name is not in
        // it.
        std::size_t q = 0;
        while (q < QuantityCount && name != Quantities[q].name)
            ++q;
        if (q == QuantityCount)
            throw py::value_error("unknown quantity '" + name + "'; the quantities are " +
                                  knownNames());
        // Comparing indices is enough, since each name found leads to one entry of the table.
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
            // Here -1 means no angles at all, while 0 stands for an empty list, which is accepted
            // and gives rows of no values.
            if (angleCount < 0)
                throw py::value_error("quantity '" + name + "' needs angles");
            out.width = static_cast<std::size_t>(angleCount);
            // Both per-angle kinds share the width and differ only in the element type, which has
            // to match the cast that copyList makes.
            if (Quantities[q].kind == Kind::Complex)
                out.array = newArray<std::complex<double>>(shape, {angleCount});
            else
                out.array = newArray<double>(shape, {angleCount});
            break;
        case Kind::Moments:
            // A count of 0 is valid for the call as a whole but leaves nothing to return under
            // this name.
            if (momentCount <= 0)
                throw py::value_error("quantity 'moments' needs moments > 0");
            out.width = static_cast<std::size_t>(momentCount);
            out.array = newArray<double>(shape, {static_cast<py::ssize_t>(momentCount)});
            break;
        }
        out.data = out.array.mutable_data();
        outputs.push_back(std::move(out));
    }
    return outputs;
}

// The per-angle lists the library fills for these outputs: only those asked for are formed.
mie::Input::AngularQuantities angularQuantitiesOf(const std::vector<Output>& outputs)
{
    mie::Input::AngularQuantities want{false, false, false, false};
    for (const Output& out : outputs) {
        // Null for the scalar, count and complex kinds, and then equal to none of the members
        // compared below; moments has a member but matches none of them, since it is governed by
        // momentCount.
        const auto member = Quantities[out.quantity].real;
        want.amplitudes = want.amplitudes || Quantities[out.quantity].kind == Kind::Complex;
        // One switch covers the four elements, so asking for s12 alone has the other three formed
        // as well.
        want.mueller = want.mueller || member == &mie::Result::s11 || member == &mie::Result::s12 ||
                       member == &mie::Result::s33 || member == &mie::Result::s34;
        want.polarization = want.polarization || member == &mie::Result::polarization;
        want.phase = want.phase || member == &mie::Result::phase;
    }
    return want;
}

// Copies one sphere's list into row i of the array. T must be the element type makeOutputs
// allocated, as data carries no type of its own; store ensures this by choosing the member by
// kind.
template <typename T> void copyList(const std::vector<T>& values, const Output& out, std::size_t i)
{
    // The library gives one value per angle or moment; anything else would leave a row of the
    // array unwritten.
    if (values.size() != out.width)
        throw std::logic_error(std::string("the library returned ") +
                               std::to_string(values.size()) + " values of " +
                               Quantities[out.quantity].name + " for " + std::to_string(out.width));
    // Row i begins width values after the one before it: with 181 angles, sphere 3 starts at 543.
    std::copy(values.begin(), values.end(), static_cast<T*>(out.data) + i * out.width);
}

// Puts one sphere's value or list in its place, going by the kind. Workers call it at the same
// time without a lock; each sphere's index is handled by one of them, and different indices never
// share a place in the array.
void store(const Output& out, std::size_t i, const mie::Result& r)
{
    const Quantity& q = Quantities[out.quantity];
    switch (q.kind) {
    case Kind::Scalar:
        static_cast<double*>(out.data)[i] = r.*q.scalar;
        break;
    case Kind::Count:
        // The array was allocated as int32, so the cast must use that type and not int, whatever
        // the member's own type is.
        static_cast<std::int32_t*>(out.data)[i] = r.*q.count;
        break;
    case Kind::Complex:
        copyList(r.*q.complex, out, i);
        break;
    case Kind::Angular:
    case Kind::Moments:
        copyList(r.*q.real, out, i);
        break;
    }
}

// The angles are checked before any sphere is computed, so that a bad one is named by its
// place in the angle list.
void checkAngles(const DoubleArray& angles, mie::AngleUnit unit)
{
    const double* a = angles.data();
    const auto count = static_cast<std::size_t>(angles.size());
    // The full shape is kept so that a bad angle in a list per sphere is named by all its indices
    // and not by its flat position.
    const Shape shape(angles.shape(), angles.shape() + angles.ndim());
    for (std::size_t i = 0; i < count; ++i) {
        // Tested before the ranges, so that NaN and infinity get their own message and not the one
        // about the range.
        if (!std::isfinite(a[i]))
            refuseElement("angles", i, shape, "angle", a[i], "is not a finite number");
        if (unit == mie::AngleUnit::Degrees && !(a[i] >= 0 && a[i] <= 180))
            refuseElement("angles", i, shape, "angle", a[i], "must lie in [0, 180] degrees");
        if (unit == mie::AngleUnit::Cosine && !(a[i] >= -1 && a[i] <= 1))
            refuseElement("angles", i, shape, "cosine", a[i], "must lie in [-1, 1]");
    }
}

// About how long the library takes for these spheres, from a sample of at most 1024 of them:
// a series term costs some 19 ns, and 0.33 ns more for each angle.
double estimatedNanoseconds(const Column<double>& x, std::size_t count, py::ssize_t angleCount)
{
    // Without this the last line would divide zero by zero, as nothing is sampled.
    if (count == 0)
        return 0;
    // Spheres are sampled at even steps: 10240 of them give a step of 10 and 1024 samples, and
    // below 2048 the step is 1.
    const std::size_t step = std::max<std::size_t>(1, count / 1024);
    double terms = 0;
    std::size_t sampled = 0;
    // Spheres that are not finite add no terms but still count as sampled, and the others are
    // clamped to a bounded range; the input is checked only later, by the library.
    for (std::size_t i = 0; i < count; i += step, ++sampled)
        if (std::isfinite(x[i]))
            terms += mie::termCountFor(std::clamp(x[i], 1e-6, mie::MaxSizeParameter));
    // With 181 angles a term comes to 19 + 59.73 = 78.73 ns. The max makes the -1 of no angles
    // count as 0.
    const double perTerm = 19.0 + 0.33 * static_cast<double>(std::max<py::ssize_t>(angleCount, 0));
    // The sampled cost is scaled up to all the spheres: 1024 samples out of 10240 are multiplied
    // by 10.
    return terms * perTerm * static_cast<double>(count) / static_cast<double>(sampled);
}

// Turns the refusal recorded by the workers into an exception that names the sphere and its
// values. It must be called with the interpreter's lock held, after the parallel part, and it
// never returns.
[[noreturn]] void refuseSphere(std::size_t flat, const Shape& shape, double m, double k, double x,
                               mie::Status status)
{
    // Running out of memory is no fault of the sphere's values, so they are left out and pybind11
    // raises MemoryError.
    if (status.code == mie::ErrorCode::OutOfMemory)
        throw std::bad_alloc();
    throw py::value_error("element " + elementIndex(flat, shape) + " (m = " + numberText(m) +
                          ", k = " + numberText(k) + ", x = " + numberText(x) +
                          "): " + std::string(status.message()));
}

// Computes every sphere of the flat inputs m, k, x (the elements of `shape`; each holds one
// value per sphere or one for all). angles (None for
// no angles at all) is one list for all spheres, or one list per sphere along its last axis;
// a refused angle is named by its index in it. The names choose the quantities returned, in
// the order given.
py::dict mieSpheres(const DoubleArray& m, const DoubleArray& k, const DoubleArray& x,
                    const Shape& shape, const py::object& anglesArgument,
                    const std::string& angleUnit, const std::string& normalization,
                    long long momentCount, const std::vector<std::string>& names,
                    const py::object& threads)
{
    const std::size_t count = elementCount(shape);
    // Each column is given the count, so that one value can serve all the spheres and the loops
    // below can index every column by sphere.
    const Column<double> mIn(m, count);
    const Column<double> kIn(k, count);
    const Column<double> xIn(x, count);
    const int requested = threadCount(threads);

    mie::Input base;
    if (angleUnit == "degrees")
        base.angleUnit = mie::AngleUnit::Degrees;
    else if (angleUnit == "cosine")
        base.angleUnit = mie::AngleUnit::Cosine;
    else
        throw py::value_error("angle_unit must be 'degrees' or 'cosine', not '" + angleUnit + "'");
    // An unknown name is answered with the library's own list, so the message follows whatever
    // normalizations it has.
    const auto parsed = mie::parsePhaseNormalization(normalization);
    if (!parsed) {
        std::string known;
        for (const mie::PhaseNormalization n : mie::allPhaseNormalizations())
            known += (known.empty() ? "" : ", ") + std::string(mie::phaseNormalizationName(n));
        throw py::value_error("unknown normalization '" + normalization +
                              "'; the normalizations are " + known);
    }
    base.normalization = *parsed;
    // The limits are tested on the long long, before the cast below narrows it to int.
    if (momentCount < 0 || momentCount > mie::MaxMomentCount)
        throw py::value_error("moments must be from 0 to " + std::to_string(mie::MaxMomentCount) +
                              ", not " + std::to_string(momentCount));
    base.momentCount = static_cast<int>(momentCount);

    DoubleArray angles;
    // Stays -1 when angles is None, which is how makeOutputs tells no angles from an empty list.
    py::ssize_t angleCount = -1;
    std::size_t angleStride = 0;
    if (!anglesArgument.is_none()) {
        angles = anglesArgument.cast<DoubleArray>();
        if (angles.ndim() < 1)
            throw py::value_error("angles must be a list of angles");
        angleCount = angles.shape(angles.ndim() - 1);
        // The rows are counted over all the leading axes: shape (2, 3, 181) gives 1086 / 181 = 6
        // rows, which suits 6 spheres. An empty last axis counts as one row so as not to divide by
        // zero.
        const std::size_t rows =
            angleCount == 0 ? 1 : static_cast<std::size_t>(angles.size() / angleCount);
        if (rows != 1 && rows != count)
            throw py::value_error("angles must hold one list for all spheres or one per sphere");
        // The allowed range depends on the unit, so base.angleUnit has to be set before this call.
        checkAngles(angles, base.angleUnit);
        // A stride of 0 lets every sphere read the one shared row through the same expression.
        angleStride = rows == 1 ? 0 : static_cast<std::size_t>(angleCount);
    }

    // Comes after the angles have been read, because the arrays take their last axis from
    // angleCount.
    std::vector<Output> outputs = makeOutputs(names, shape, angleCount, momentCount);
    base.quantities = angularQuantitiesOf(outputs);
    const double* anglesIn = angleCount >= 0 ? angles.data() : nullptr;

    // No index can exceed this value, so until a sphere is refused no worker skips anything.
    constexpr std::size_t None = std::numeric_limits<std::size_t>::max();
    // Atomic because the workers read it without the lock; it is written only under refusalLock,
    // together with refusal.
    std::atomic<std::size_t> firstRefused{None};
    mie::Status refusal;
    std::mutex refusalLock;
    SignalPoll signals;
    {
        // Lets other Python threads run meanwhile. Everything the workers need has been reduced to
        // plain pointers and values, and the lock is back before throwIfRaised and the dict are
        // reached.
        py::gil_scoped_release release;
        const WorkPlan plan =
            planWork(count, estimatedNanoseconds(xIn, count, angleCount), requested, 256);
        const int workers = plan.workers;
        // Each worker has its own workspace and result and reuses them for all its spheres, so
        // they need no lock and buffers can be kept between spheres.
        std::vector<mie::Workspace> workspaces(static_cast<std::size_t>(workers));
        std::vector<mie::Result> results(static_cast<std::size_t>(workers));
        parallelFor(
            count, workers, plan.block,
            [&](std::size_t begin, std::size_t end, int worker) {
                mie::Workspace& workspace = workspaces[static_cast<std::size_t>(worker)];
                mie::Result& result = results[static_cast<std::size_t>(worker)];
                // A copy of the common settings for this block, since m, k, x and the angles
                // change with every sphere and base is shared by all the workers.
                mie::Input input = base;
                for (std::size_t i = begin; i < end; ++i) {
                    // Past a refused sphere nothing is needed: only the first one is reported.
                    if (i > firstRefused.load(std::memory_order_relaxed))
                        return;
                    input.m = mIn[i];
                    input.k = kIn[i];
                    input.x = xIn[i];
                    if (anglesIn)
                        input.angles = std::span<const double>(
                            anglesIn + i * angleStride, static_cast<std::size_t>(angleCount));
                    const mie::Status status = mie::compute(input, workspace, result);
                    // A refusal does not stop the other workers at once. Those at lower indices go
                    // on, as one of them may hold an earlier refusal; those at higher ones stop at
                    // their next sphere.
                    if (!status.ok()) {
                        const std::lock_guard<std::mutex> lock(refusalLock);
                        // Tested again under the lock, as another worker may have recorded a lower
                        // index meanwhile. If 70 is recorded first and then 12, 12 is kept, so the
                        // report does not depend on the timing.
                        if (i < firstRefused.load()) {
                            firstRefused = i;
                            refusal = status;
                        }
                        return;
                    }
                    // Only accepted spheres are stored. After a refusal some places stay
                    // unwritten, which does not show, because the call then throws and returns no
                    // arrays.
                    for (const Output& out : outputs)
                        store(out, i, result);
                }
            },
            [&] { return signals.keepGoing(); });
    }
    // Goes before the refusal, since an interrupted run may not have reached the first refused
    // sphere.
    signals.throwIfRaised();
    const std::size_t refused = firstRefused.load();
    if (refused != None)
        refuseSphere(refused, shape, mIn[refused], kIn[refused], xIn[refused], refusal);

    py::dict out;
    // The dict keeps the order of insertion, which is the order of names; the arrays are handed
    // over by reference, without a copy.
    for (const Output& o : outputs)
        out[Quantities[o.quantity].name] = o.array;
    return out;
}

// Every quantity with its kind: ("qext", "scalar"), ("s1", "angular"), ("moments", "moments").
py::list quantityKinds()
{
    py::list names;
    for (const Quantity& q : Quantities) {
        // Python is told only what shape to expect: the integer count passes for a scalar, and the
        // complex amplitudes for angular like the real lists.
        const char* kind = q.kind == Kind::Scalar || q.kind == Kind::Count ? "scalar"
                           : q.kind == Kind::Moments                       ? "moments"
                                                                           : "angular";
        names.append(py::make_tuple(q.name, kind));
    }
    return names;
}

// Every normalisation with what its phase function integrates to: ("4pi", "4 pi"), ...
py::list normalizationNames()
{
    py::list names;
    for (const mie::PhaseNormalization n : mie::allPhaseNormalizations())
        names.append(py::make_tuple(std::string(mie::phaseNormalizationName(n)),
                                    std::string(mie::phaseNormalizationIntegral(n))));
    return names;
}

// Bounds the count before the library makes the grid, so a mistyped number gives a clear error and
// not a negative size or a huge allocation.
std::vector<double> evenGrid(int count)
{
    if (count < 0 || count > 10'000'000)
        throw py::value_error("an even grid needs a count from 0 to 10000000, not " +
                              std::to_string(count));
    return mie::evenAngleGrid(count);
}

} // namespace

// Registers the functions and limits on the module. The names given to py::arg follow the order of
// the parameters of mieSpheres and have to be kept in step with it.
void bindMie(py::module_& module)
{
    module.def("mie_spheres", &mieSpheres, py::arg("m"), py::arg("k"), py::arg("x"),
               py::arg("shape"), py::arg("angles"), py::arg("angle_unit"), py::arg("normalization"),
               py::arg("moments"), py::arg("quantities"), py::arg("threads"));
    // The quantities and normalizations are served from the same tables that the computation uses,
    // so Python needs no list of its own.
    module.def("mie_quantities", &quantityKinds);
    module.def("mie_normalizations", &normalizationNames);
    module.def("even_angle_grid", &evenGrid, py::arg("count"));
    // The distributions known by name (the table of radii and weights is not among them).
    module.def("distribution_kinds", [] { return mie::distributionKindNames(); });
    // The library's limits are copied as plain numbers at import, so that Python code can refer to
    // them without repeating them.
    module.attr("min_size_parameter") = mie::MinSizeParameter;
    module.attr("max_size_parameter") = mie::MaxSizeParameter;
    module.attr("min_refractive_index") = mie::MinRefractiveIndex;
    module.attr("max_refractive_index") = mie::MaxRefractiveIndex;
    module.attr("max_moment_count") = mie::MaxMomentCount;
}

} // namespace orvane::python

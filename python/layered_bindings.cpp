// orvane.mie_layered: the double-precision library over arrays of layered spheres, on every core.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "bindings.h"
#include "orvane/mie/layered.h"
#include "orvane/mie/mie.h"
#include "parallel_for.h"

namespace orvane::python {
namespace {

using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// One quantity of the result: its name and how many values a sphere has (0 for a scalar).
struct Wanted
{
    // Also the key in the returned dict, and what store goes by to find the member to copy.
    std::string name;
    py::array array;
    // Points into array, which owns the memory. It is taken while the interpreter's lock is held,
    // so that the workers can write through it without calling into Python.
    void* data = nullptr;
    std::size_t width = 0;
};

// The per-angle real quantities and where a Result holds them.
std::vector<double> mie::Result::*angularMember(const std::string& name)
{
    if (name == "s11")
        return &mie::Result::s11;
    if (name == "s12")
        return &mie::Result::s12;
    if (name == "s33")
        return &mie::Result::s33;
    if (name == "s34")
        return &mie::Result::s34;
    if (name == "pol")
        return &mie::Result::polarization;
    if (name == "phase")
        return &mie::Result::phase;
    // Null is an answer the callers use: makeWanted takes it to mean that the name is not a real
    // per-angle quantity.
    return nullptr;
}

// Maps a name to the double member that holds it, or to null for any other name. Both makeWanted
// and store use the null to tell scalars from the rest, so a scalar added here is handled by both.
double mie::Result::*scalarMember(const std::string& name)
{
    if (name == "qext")
        return &mie::Result::qExt;
    if (name == "qsca")
        return &mie::Result::qSca;
    if (name == "qabs")
        return &mie::Result::qAbs;
    if (name == "qback")
        return &mie::Result::qBack;
    if (name == "qpr")
        return &mie::Result::qPr;
    if (name == "g")
        return &mie::Result::g;
    if (name == "albedo")
        return &mie::Result::albedo;
    return nullptr;
}

// The per-angle lists the library fills for these names: only those asked for are formed.
mie::Input::AngularQuantities angularQuantitiesOf(const std::vector<std::string>& names)
{
    mie::Input::AngularQuantities want{false, false, false, false};
    for (const std::string& name : names) {
        // The library's switches are coarser than the names: asking for s1 alone also has s2
        // formed, and any one of the four s11 to s34 turns on all of them.
        want.amplitudes = want.amplitudes || name == "s1" || name == "s2";
        want.mueller =
            want.mueller || name == "s11" || name == "s12" || name == "s33" || name == "s34";
        want.polarization = want.polarization || name == "pol";
        want.phase = want.phase || name == "phase";
    }
    return want;
}

// Checks one requested name and allocates its array, with the angles or moments as a last axis:
// for shape (2, 3) and 181 angles, s11 gets (2, 3, 181). It creates Python objects, so it must run
// with the interpreter's lock held, and the element type chosen here must be the one store casts
// to.
Wanted makeWanted(const std::string& name, const Shape& shape, py::ssize_t angleCount,
                  long long moments)
{
    Wanted w;
    w.name = name;
    if (scalarMember(name) != nullptr) {
        w.array = newArray<double>(shape);
    } else if (name == "terms") {
        w.array = newArray<std::int32_t>(shape);
    } else if (name == "s1" || name == "s2" || angularMember(name) != nullptr) {
        // A count of -1 means that no angles were given. An empty list gives 0, which passes and
        // yields an array whose last axis has length 0.
        if (angleCount < 0)
            throw py::value_error("quantity '" + name + "' needs angles");
        w.width = static_cast<std::size_t>(angleCount);
        if (name == "s1" || name == "s2")
            w.array = newArray<std::complex<double>>(shape, {angleCount});
        else
            w.array = newArray<double>(shape, {angleCount});
    } else if (name == "moments") {
        if (moments <= 0)
            throw py::value_error("quantity 'moments' needs moments > 0");
        w.width = static_cast<std::size_t>(moments);
        w.array = newArray<double>(shape, {static_cast<py::ssize_t>(moments)});
    } else {
        // Names are refused here, before any computing, which is what lets store treat its last
        // branch as certain.
        throw py::value_error("unknown quantity '" + name + "' (see orvane.QUANTITIES)");
    }
    w.data = w.array.mutable_data();
    return w;
}

// Copies one sphere's value or list into its place in the array. The workers call it at the same
// time without a lock, which works because each index i belongs to one worker and the places of
// different indices do not overlap.
void store(const Wanted& w, std::size_t i, const mie::Result& r)
{
    if (const auto member = scalarMember(w.name)) {
        static_cast<double*>(w.data)[i] = r.*member;
    } else if (w.name == "terms") {
        static_cast<std::int32_t*>(w.data)[i] = r.termCount;
    } else if (w.name == "s1" || w.name == "s2") {
        const std::vector<std::complex<double>>& values = w.name == "s1" ? r.s1 : r.s2;
        std::copy(values.begin(), values.end(),
                  static_cast<std::complex<double>*>(w.data) + i * w.width);
    } else {
        // Any name that reaches this branch other than moments has passed makeWanted as a
        // per-angle quantity, so angularMember cannot return null here.
        const std::vector<double>& values =
            w.name == "moments" ? r.moments : r.*angularMember(w.name);
        std::copy(values.begin(), values.end(), static_cast<double*>(w.data) + i * w.width);
    }
}

// Computes every layered sphere of the flat inputs: m, k and x hold layerCount values per
// sphere (the layers from the core outwards), for the count spheres of shape. angles is None,
// one list for all spheres, or one list per sphere along its last axis.
py::dict mieLayeredSpheres(const DoubleArray& m, const DoubleArray& k, const DoubleArray& x,
                           const Shape& shape, long long layerCount,
                           const py::object& anglesArgument, const std::string& angleUnit,
                           const std::string& normalization, long long momentCount,
                           const std::vector<std::string>& names, const py::object& threads)
{
    const std::size_t count = elementCount(shape);
    // Checked while still a signed long long; a negative count turned into size_t would become a
    // huge number of layers.
    if (layerCount < 1 || layerCount > mie::MaxLayerCount)
        throw py::value_error("a layered sphere has from 1 to " +
                              std::to_string(mie::MaxLayerCount) + " layers, not " +
                              std::to_string(layerCount));
    const auto layers = static_cast<std::size_t>(layerCount);
    // Unlike the plain spheres, no single value is spread over all: 2 spheres of 3 layers need
    // exactly 6 values in each array, and sphere 1 owns indices 3 to 5, the last being its
    // outermost layer.
    for (const DoubleArray* values : {&m, &k, &x})
        if (static_cast<std::size_t>(values->size()) != count * layers)
            throw py::value_error("m, k and x must hold one value per sphere and layer");
    const int requested = threadCount(threads);

    mie::LayeredInput base;
    if (angleUnit == "degrees")
        base.angleUnit = mie::AngleUnit::Degrees;
    else if (angleUnit == "cosine")
        base.angleUnit = mie::AngleUnit::Cosine;
    else
        throw py::value_error("angle_unit must be 'degrees' or 'cosine', not '" + angleUnit + "'");
    const auto parsed = mie::parsePhaseNormalization(normalization);
    if (!parsed)
        throw py::value_error("unknown normalization '" + normalization +
                              "' (see orvane.NORMALIZATIONS)");
    base.normalization = *parsed;
    // The range is tested before the cast to int, so that the narrowing cannot change the number.
    if (momentCount < 0 || momentCount > mie::MaxMomentCount)
        throw py::value_error("moments must be from 0 to " + std::to_string(mie::MaxMomentCount) +
                              ", not " + std::to_string(momentCount));
    base.momentCount = static_cast<int>(momentCount);

    DoubleArray angles;
    // Three cases are kept apart from here on: -1 for no angles, 0 for an empty list, and a
    // positive length.
    py::ssize_t angleCount = -1;
    std::size_t angleStride = 0;
    if (!anglesArgument.is_none()) {
        // The cast may make a new array of contiguous doubles. The variable declared outside the
        // block keeps it alive for as long as anglesIn points into it.
        angles = anglesArgument.cast<DoubleArray>();
        if (angles.ndim() < 1)
            throw py::value_error("angles must be a list of angles");
        angleCount = angles.shape(angles.ndim() - 1);
        // An array of shape (4, 181) has 724 values, hence 4 rows. An empty last axis would divide
        // by zero and counts as one row.
        const std::size_t rows =
            angleCount == 0 ? 1 : static_cast<std::size_t>(angles.size() / angleCount);
        if (rows != 1 && rows != count)
            throw py::value_error("angles must hold one list for all spheres or one per sphere");
        // With a stride of 0 every sphere reads the same row, so the loop needs no separate case
        // for a shared list.
        angleStride = rows == 1 ? 0 : static_cast<std::size_t>(angleCount);
    }
    std::vector<Wanted> outputs;
    for (const std::string& name : names) {
        // The results go into a dict, where a second array under the same name would merely
        // replace the first.
        if (std::any_of(outputs.begin(), outputs.end(),
                        [&](const Wanted& w) { return w.name == name; }))
            throw py::value_error("quantity '" + name + "' is asked for twice");
        outputs.push_back(makeWanted(name, shape, angleCount, momentCount));
    }
    base.quantities = angularQuantitiesOf(names);
    const double* anglesIn = angleCount >= 0 ? angles.data() : nullptr;
    const double* mIn = m.data();
    const double* kIn = k.data();
    const double* xIn = x.data();

    // The largest index stands for no refusal: no sphere's index is greater, so the test for
    // skipping spheres never holds until one has been refused.
    constexpr std::size_t None = std::numeric_limits<std::size_t>::max();
    std::atomic<std::size_t> firstRefused{None};
    mie::Status refusal;
    // Layers are counted from 1, so 0 means that the refusal concerns the sphere as a whole.
    int refusedLayer = 0;
    std::mutex refusalLock;
    SignalPoll signals;
    {
        // From here to the end of the block no Python object may be touched; the workers use only
        // the raw pointers taken above.
        py::gil_scoped_release release;
        // About 19 ns per series term and layer, and 0.33 ns per term and angle.
        double terms = 0;
        // The cost is estimated from evenly spaced spheres: 10240 of them give a step of 10 and
        // 1024 samples, while fewer than 2048 give a step of 1 and are all looked at.
        const std::size_t step = std::max<std::size_t>(1, count / 1024);
        std::size_t sampled = 0;
        for (std::size_t i = 0; i < count; i += step, ++sampled) {
            // The outermost layer's x, last in the sphere's group, is the one the number of terms
            // is estimated from.
            const double outer = xIn[i * layers + layers - 1];
            // Input has not been checked yet at this point. Values that are not finite are left
            // out and the others clamped, so that a sphere due to be refused cannot distort the
            // estimate without bound.
            if (std::isfinite(outer))
                terms += mie::termCountFor(std::clamp(outer, 1e-6, mie::MaxSizeParameter));
        }
        // For 2 layers and 100 angles this is 38 + 33 = 71 ns per term. The max turns the -1 of no
        // angles into 0.
        const double perTerm = 19.0 * static_cast<double>(layers) +
                               0.33 * static_cast<double>(std::max<py::ssize_t>(angleCount, 0));
        const double nanoseconds = sampled == 0 ? 0.0
                                                : terms * perTerm * static_cast<double>(count) /
                                                      static_cast<double>(sampled);
        const WorkPlan plan = planWork(count, nanoseconds, requested, 256);
        // One workspace and one result per worker, reused from sphere to sphere; sharing them
        // between workers would mix up the spheres.
        std::vector<mie::Workspace> workspaces(static_cast<std::size_t>(plan.workers));
        std::vector<mie::Result> results(static_cast<std::size_t>(plan.workers));
        parallelFor(
            count, plan.workers, plan.block,
            [&](std::size_t begin, std::size_t end, int worker) {
                mie::Workspace& workspace = workspaces[static_cast<std::size_t>(worker)];
                mie::Result& result = results[static_cast<std::size_t>(worker)];
                std::vector<mie::Layer> sphere(layers);
                mie::LayeredInput input = base;
                for (std::size_t i = begin; i < end; ++i) {
                    // Only spheres after the lowest refusal are skipped; earlier ones go on, since
                    // one of them may be refused too and would then be the one to report. A stale
                    // value read here merely costs some needless work, because the decision is
                    // made under the lock below.
                    if (i > firstRefused.load(std::memory_order_relaxed))
                        return;
                    for (std::size_t l = 0; l < layers; ++l)
                        sphere[l] = {mIn[i * layers + l], kIn[i * layers + l], xIn[i * layers + l]};
                    input.layers = sphere;
                    if (anglesIn)
                        input.angles = std::span<const double>(
                            anglesIn + i * angleStride, static_cast<std::size_t>(angleCount));
                    int layer = 0;
                    // The check comes first because it also tells which layer is at fault; the
                    // computation runs only on input that has passed it.
                    mie::Status status = mie::checkLayered(input, &layer);
                    if (status.ok())
                        status = mie::computeLayered(input, workspace, result);
                    if (!status.ok()) {
                        const std::lock_guard<std::mutex> lock(refusalLock);
                        // The lowest index wins whatever the timing: if sphere 70 is refused
                        // first, a later refusal of 12 replaces it and one of 30 after that does
                        // not. The index, status and layer change together under the lock.
                        if (i < firstRefused.load()) {
                            firstRefused = i;
                            refusal = status;
                            refusedLayer = layer;
                        }
                        // The rest of the block has higher indices, so nothing in it could become
                        // the first refusal.
                        return;
                    }
                    for (const Wanted& w : outputs)
                        store(w, i, result);
                }
            },
            [&] { return signals.keepGoing(); });
    }
    // An interrupt is raised ahead of a refusal, since in a run cut short the lowest refusal found
    // need not be the first there is.
    signals.throwIfRaised();
    if (const std::size_t i = firstRefused.load(); i != None) {
        // Lack of memory says nothing about the element, so it is passed on as bad_alloc, which
        // pybind11 turns into MemoryError.
        if (refusal.code == mie::ErrorCode::OutOfMemory)
            throw std::bad_alloc();
        std::string text = "element " + elementIndex(i, shape);
        if (refusedLayer > 0) {
            // Turns the layer counted from 1 into a flat index: for sphere 4 of 3 layers and
            // refused layer 2 it is 4 * 3 + 2 - 1 = 13.
            const std::size_t at = i * layers + static_cast<std::size_t>(refusedLayer) - 1;
            text += ", layer " + std::to_string(refusedLayer) + " (m = " + numberText(mIn[at]) +
                    ", k = " + numberText(kIn[at]) + ", x = " + numberText(xIn[at]) + ")";
        }
        throw py::value_error(text + ": " + std::string(refusal.message()));
    }
    py::dict out;
    // The dict receives references to the arrays the workers filled; the values are not copied.
    for (const Wanted& w : outputs)
        out[w.name.c_str()] = w.array;
    return out;
}

} // namespace

void bindLayered(py::module_& module)
{
    // The arguments are bound by position, so the names here must stay in the order of the
    // function's parameters.
    module.def("mie_layered_spheres", &mieLayeredSpheres, py::arg("m"), py::arg("k"), py::arg("x"),
               py::arg("shape"), py::arg("layers"), py::arg("angles"), py::arg("angle_unit"),
               py::arg("normalization"), py::arg("moments"), py::arg("quantities"),
               py::arg("threads"));
    // Exported so that Python code can use the very limit that is enforced above.
    module.attr("max_layer_count") = mie::MaxLayerCount;
}

} // namespace orvane::python

// orvane.classic: the single-precision engine with the program's own angle grid and
// normalisation, so that a script gets the digits of the program's tables.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "bindings.h"
#include "engine/mie_engine.h"
#include "engine/phase_function.h"
#include "parallel_for.h"

namespace orvane::python {
namespace {

using FloatArray = py::array_t<float, py::array::c_style | py::array::forcecast>;

// The checks the data-entry dialogs make before the program calls the engine; a NaN fails
// every one of them. Infinite values pass no dialog either.
void checkSphere(std::size_t flat, const Shape& shape, float m, float k, float x)
{
    // Written as !(m > 0) rather than m <= 0 because a comparison with NaN is false, and only the
    // negated form refuses it.
    if (!(m > 0) || !std::isfinite(m))
        refuseElement("element", flat, shape, "m", m, "must be a finite number greater than 0");
    // Zero passes here, unlike for m and x: k = 0 is accepted, k = -0.5 raises.
    if (!(k >= 0) || !std::isfinite(k))
        refuseElement("element", flat, shape, "k", k, "must be a finite number not below 0");
    if (!(x > 0) || !std::isfinite(x))
        refuseElement("element", flat, shape, "x", x, "must be a finite number greater than 0");
}

// The range is checked on the wide type before narrowing: 65537 cast straight to 16 bits would
// become 1 and pass as a valid count.
std::int16_t checkedAngleCount(long long count)
{
    if (count < 0 || count > MaxAngles)
        throw py::value_error("angle_count must be from 0 to 181, not " + std::to_string(count));
    return static_cast<std::int16_t>(count);
}

// The arrays have a fixed size whatever the count, so a reader must carry the count along and use
// only that many leading entries.
struct Grid
{
    float step = 0;
    AngleArray degrees{};
    AngleArray cosines{};
};

Grid angleGrid(std::int16_t count)
{
    Grid grid;
    // buildAngleGrid takes this third array as well; its content is dropped on return.
    AngleArray cleared{};
    buildAngleGrid(count, degToRad(), grid.step, grid.degrees, grid.cosines, cleared);
    return grid;
}

// Copies the first count entries into a new one-dimensional numpy array, which is empty for 0. The
// count must not exceed the size of AngleArray; the callers pass counts already held to MaxAngles.
FloatArray firstValues(const AngleArray& values, int count)
{
    FloatArray out(count);
    std::copy(values.data(), values.data() + count, out.mutable_data());
    return out;
}

py::tuple classicAngleGrid(long long count)
{
    const std::int16_t angles = checkedAngleCount(count);
    const Grid grid = angleGrid(angles);
    return py::make_tuple(grid.step, firstValues(grid.degrees, angles),
                          firstValues(grid.cosines, angles));
}

py::dict classicMieg8p(float m, float k, float x, const FloatArray& angleCosine)
{
    // The empty shape stands for a single sphere, so a refusal reads "element []: m = -1 must be a
    // finite number greater than 0".
    checkSphere(0, {}, m, k, x);
    // The limit keeps the copy below inside the fixed array and the size within 16 bits. An empty
    // list is accepted and gives an empty phase.
    if (angleCosine.ndim() != 1 || angleCosine.size() > MaxAngles)
        throw py::value_error("angle_cosine must be a list of at most 181 cosines");
    const auto angles = static_cast<std::int16_t>(angleCosine.size());
    AngleArray cosines{};
    std::copy(angleCosine.data(), angleCosine.data() + angles, cosines.data());

    AngleArray phase{};
    float qExt = 0, qSca = 0, qBak = 0, qAbs = 0;
    std::int16_t engineError = 0;
    {
        // The engine works on local copies only, so no Python object is touched while the lock is
        // released. The closing brace takes the lock back before the dict is built.
        py::gil_scoped_release release;
        const auto engine = std::make_unique<MieEngine>();
        engine->mieg8p(m, k, x, qExt, qSca, qBak, qAbs, phase, cosines, angles, engineError);
    }
    py::dict out;
    out["qext"] = qExt;
    out["qsca"] = qSca;
    out["qback"] = qBak;
    out["qabs"] = qAbs;
    out["phase"] = firstValues(phase, angles);
    // The engine's error is returned rather than raised, and the values beside it stay as the
    // engine left them; only classicSpheres replaces them with NaN.
    out["error"] = engineError;
    return out;
}

FloatArray classicNormalise(const FloatArray& phase, float qSca, float x)
{
    if (phase.ndim() != 1 || phase.size() > MaxAngles)
        throw py::value_error("phase must be a list of at most 181 values");
    const auto angles = static_cast<std::int16_t>(phase.size());
    // Normalisation works in place, so it gets a copy: a contiguous float32 array arrives without
    // conversion, and writing to it would change the caller's data.
    AngleArray values{};
    std::copy(phase.data(), phase.data() + angles, values.data());
    normalisePhaseFunction(qSca, x, angles, values);
    return firstValues(values, angles);
}

// Every sphere as the Run command computes it: mieg8p, then the normalisation of the phase
// function when there are angles. A sphere the engine fails on has error 1 and NaN values,
// which is what the program's batch front end writes for it.
py::dict classicSpheres(const FloatArray& m, const FloatArray& k, const FloatArray& x,
                        const Shape& shape, long long angleCount, const py::object& threads)
{
    const std::size_t count = elementCount(shape);
    // A Column keeps a bare pointer into its array, which is what lets the workers read it without
    // the lock; the arrays outlive it as arguments of this call. For shape (4, 4) each must hold
    // 16 values or 1.
    const Column<float> mIn(m, count);
    const Column<float> kIn(k, count);
    const Column<float> xIn(x, count);
    const std::int16_t angles = checkedAngleCount(angleCount);
    const int requested = threadCount(threads);
    // The outputs first: a result too large for the memory is refused at once, not after
    // every sphere has been checked.
    auto qExt = newArray<float>(shape);
    auto qSca = newArray<float>(shape);
    auto qAbs = newArray<float>(shape);
    auto qBak = newArray<float>(shape);
    auto error = newArray<std::int16_t>(shape);
    // The angles form an extra last axis: shape (4, 4) with 181 angles gives (4, 4, 181), and with
    // none (4, 4, 0).
    auto phase = newArray<float>(shape, {angles});
    // All spheres are checked before any is computed, while the lock is still held for raising the
    // error; the first bad one in row-major order is named.
    for (std::size_t i = 0; i < count; ++i)
        checkSphere(i, shape, mIn[i], kIn[i], xIn[i]);

    // Built once and then only read, so the workers can share it.
    const Grid grid = angleGrid(angles);
    // The pointers are taken while the lock is held, since the workers must not go through the
    // numpy objects. Each sphere index writes only its own elements, so the writes need no
    // locking.
    float* ext = qExt.mutable_data();
    float* sca = qSca.mutable_data();
    float* abs = qAbs.mutable_data();
    float* bak = qBak.mutable_data();
    std::int16_t* err = error.mutable_data();
    float* pfn = phase.mutable_data();
    SignalPoll signals;
    {
        py::gil_scoped_release release;
        // The single-precision series runs to about x terms, at some 25 ns each and 3 ns more
        // per angle.
        double terms = 0;
        // Estimates the work in nanoseconds for planWork. A sphere with m = 1.5, k = 0 and x = 100
        // counts as 100 * 1.5 + 9 = 159 terms; with 181 angles a term costs 25 + 543 = 568, about
        // 90 microseconds in all.
        for (std::size_t i = 0; i < count; ++i)
            terms += static_cast<double>(xIn[i]) * (mIn[i] + kIn[i]) + 9;
        const WorkPlan plan = planWork(count, terms * (25.0 + 3.0 * angles), requested, 16);
        const int workers = plan.workers;
        std::vector<std::unique_ptr<MieEngine>> engines(static_cast<std::size_t>(workers));
        parallelFor(
            count, workers, 16,
            [&](std::size_t begin, std::size_t end, int worker) {
                // Each worker index has its own engine, made when its first block arrives and
                // reused for later ones, so no engine is shared between indices.
                auto& engine = engines[static_cast<std::size_t>(worker)];
                if (!engine)
                    engine = std::make_unique<MieEngine>();
                AngleArray intensity{};
                for (std::size_t i = begin; i < end; ++i) {
                    std::int16_t engineError = 0;
                    // The engine returns the backscatter value before the absorption one, while
                    // the dict lists them the other way round; all are floats, so a swap here
                    // would compile unnoticed.
                    engine->mieg8p(mIn[i], kIn[i], xIn[i], ext[i], sca[i], bak[i], abs[i],
                                   intensity, grid.cosines, angles, engineError);
                    err[i] = engineError;
                    // Rows lie end to end: with 181 angles, sphere 3 starts at element 543.
                    float* row = pfn + i * static_cast<std::size_t>(angles);
                    if (engineError != 0) {
                        const float nan = std::numeric_limits<float>::quiet_NaN();
                        // Overwrites whatever the failed call left, and the continue keeps NaN out
                        // of the normalisation, which takes sca[i] as input.
                        ext[i] = sca[i] = bak[i] = abs[i] = nan;
                        std::fill(row, row + angles, nan);
                        continue;
                    }
                    if (angles > 0)
                        normalisePhaseFunction(sca[i], xIn[i], angles, intensity, grid.cosines);
                    std::copy(intensity.data(), intensity.data() + angles, row);
                }
            },
            [&] { return signals.keepGoing(); });
    }
    // If keepGoing() ended the loop early, some elements were never set; throwing here keeps the
    // partly filled arrays from being returned.
    signals.throwIfRaised();
    py::dict out;
    out["qext"] = qExt;
    out["qsca"] = qSca;
    out["qabs"] = qAbs;
    out["qback"] = qBak;
    out["error"] = error;
    out["phase"] = phase;
    // One list in degrees shared by all spheres, so it does not follow shape.
    out["angles"] = firstValues(grid.degrees, angles);
    return out;
}

} // namespace

void bindClassic(py::module_& module)
{
    // The py::arg names are the keywords Python callers may use, so renaming one breaks such calls
    // even though the C++ still compiles.
    module.def("classic_angle_grid", &classicAngleGrid, py::arg("count"));
    module.def("classic_mieg8p", &classicMieg8p, py::arg("m"), py::arg("k"), py::arg("x"),
               py::arg("angle_cosine"));
    module.def("classic_normalise_phase_function", &classicNormalise, py::arg("phase"),
               py::arg("qsca"), py::arg("x"));
    module.def("classic_spheres", &classicSpheres, py::arg("m"), py::arg("k"), py::arg("x"),
               py::arg("shape"), py::arg("angle_count"), py::arg("threads"));
}

} // namespace orvane::python

/*
 * Computes the curves of a plot from its settings and writes the texts that name them. computePlot
 * checks the settings, builds a grid of values for the current inputs and each kept set, and hands
 * the sets one after another to computeSet, which spreads a grid over threads. computePoint turns
 * one value into a library call and copies the results into that point's slice of two flat arrays.
 * For an angular plot the scan of the current inputs is kept whole, so that showScanPoint can
 * change the size shown without computing again. The layout of the flat arrays is shared by all
 * these steps, so it has to change in all of them together.
 */
#include "plot/plot_compute.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <thread>

#include "orvane/mie/distribution.h"
#include "orvane/mie/distribution_parameters.h"
#include "orvane/mie/layered.h"
#include "plot/json_value.h"
#include "plot/plot_checks.h"

namespace orvane::plot {

namespace {

// computePlot picks a scalar by using the Quantity itself as the index, so both result arrays in
// computePoint must list their values in the order of that enum.
constexpr std::size_t ScalarCount = 12; // qext ... cpr, in the order of Quantity

// What one set of inputs computes with at one value of its range.
struct PointInputs
{
    // These are the indices as given, not yet relative to the medium; computePoint divides by
    // medium where the library expects that.
    double m = 1.0, k = 0.0, medium = 1.0;
    double x = 1.0;
    // Stays NaN when the size is known only as x. The cross sections computed from it are then NaN
    // as well, rather than a plausible wrong number.
    double radius = std::numeric_limits<double>::quiet_NaN(); // in the set's length unit
    double wavelength = 0.0;                                  // in the same unit
};

// Lengths of the sphere in the unit the set computes with.
double sphereToSetUnit(const CurveInputs& inputs)
{
    return micrometresPer(inputs.sphere.unit) / micrometresPer(lengthUnitOf(inputs));
}

// The range carries a unit of its own, which may differ from the sphere's, hence a second factor
// beside sphereToSetUnit.
double rangeToSetUnit(const CurveInputs& inputs)
{
    return micrometresPer(inputs.vary.unit) / micrometresPer(lengthUnitOf(inputs));
}

// Starts from the sphere's fixed values, replaces the one that is varied and derives the rest from
// x = 2 pi * radius * medium / wavelength. The lengths end up in the set's unit, so their ratio
// needs no further conversion.
PointInputs pointInputs(const CurveInputs& inputs, double value)
{
    const SphereInputs& s = inputs.sphere;
    const double twoPi = 2.0 * std::numbers::pi;
    const double sphereScale = sphereToSetUnit(inputs);
    PointInputs p;
    p.m = s.m;
    p.k = s.k;
    p.medium = s.medium;
    p.wavelength = s.wavelength * sphereScale;
    const bool byLengths = s.size == SizeGiven::RadiusAndWavelength;
    const double radius = s.radius * sphereScale;
    switch (inputs.vary.input) {
    case VaryInput::SizeParameter:
        p.x = value;
        if (byLengths)
            p.radius = value * p.wavelength / (twoPi * s.medium);
        break;
    case VaryInput::Radius:
        p.radius = value * rangeToSetUnit(inputs);
        p.x = twoPi * p.radius * s.medium / p.wavelength;
        break;
    case VaryInput::Wavelength:
        // Replaces the sphere's own wavelength set above and uses the range's factor, since the
        // value comes from the range.
        p.wavelength = value * rangeToSetUnit(inputs);
        p.radius = radius;
        p.x = twoPi * radius * s.medium / p.wavelength;
        break;
    case VaryInput::RealIndex:
    case VaryInput::Absorption:
        if (inputs.vary.input == VaryInput::RealIndex)
            p.m = value;
        else
            p.k = value;
        if (byLengths) {
            p.radius = radius;
            p.x = twoPi * radius * s.medium / p.wavelength;
        } else {
            // The size does not depend on the index being varied, so the typed x serves for each
            // point.
            p.x = s.x;
        }
        break;
    }
    return p;
}

// The angular quantity q from the Mueller elements at angle i; ratios of a vanishing S11
// are 0.
double angularValue(Quantity q, std::size_t i, const std::vector<double>& phase,
                    const std::vector<double>& s11, const std::vector<double>& s12,
                    const std::vector<double>& s33, const std::vector<double>& s34,
                    const std::vector<double>& polarization)
{
    // An exact zero is the only value guarded against; a tiny S11 still divides normally.
    const auto ratio = [&](const std::vector<double>& a) {
        return s11[i] != 0.0 ? a[i] / s11[i] : 0.0;
    };
    switch (q) {
    case Quantity::Phase:
        return phase[i];
    case Quantity::S11:
        return s11[i];
    case Quantity::S12Ratio:
        return ratio(s12);
    case Quantity::S33Ratio:
        return ratio(s33);
    case Quantity::S34Ratio:
        return ratio(s34);
    case Quantity::Polarization:
        return polarization[i];
    case Quantity::S1Squared: // S11 - S12 = |S1|^2
        return s11[i] - s12[i];
    case Quantity::S2Squared: // S11 + S12 = |S2|^2
        return s11[i] + s12[i];
    default:
        return 0.0;
    }
}

// The per-thread state of a scan.
struct Worker
{
    mie::Workspace workspace;
    // Results are written into the same objects point after point, so each thread needs its own.
    // Whatever is to be kept must be copied out before the next point overwrites it.
    mie::Result result;
    mie::DistributionResult distributionResult;
    // Cleared and refilled for each point of a layered sphere, which lets the vector keep its
    // memory between points.
    std::vector<mie::Layer> layers;
};

// Computes one set at one value: its scalars (12) and, with angles, quantities.size() x
// angles.size() angular values. Returns why it failed, or "".
std::string computePoint(const CurveInputs& inputs, const mie::SizeDistribution* distribution,
                         const mie::IndexTable* table, double value,
                         const std::vector<double>& angles, const std::vector<Quantity>& quantities,
                         Worker& w, double* scalars, double* angular)
{
    // Not const, because an index table replaces m and k below before either branch uses them.
    PointInputs p = pointInputs(inputs, value);
    if (table != nullptr) {
        // The table's n and k at this vacuum wavelength, in the table's unit: both units are
        // powers of ten, so the factor is one exactly, and a wavelength that differs from an
        // end of the table only by the rounding of the conversion is that end.
        const double factor =
            std::pow(10.0, std::round(std::log10(micrometresPer(lengthUnitOf(inputs)) * 1e-6 /
                                                 table->unitInMetres())));
        // For example, a set computing in µm with a table in nanometres has the factor 1000, so
        // 0.5 becomes 500.
        double wavelength = p.wavelength * factor;
        const double first = table->firstWavelength();
        const double last = table->lastWavelength();
        // The allowance is one part in 10^12, enough for rounding. A wavelength further out is
        // left as it is, and the failed lookup below turns it into an error.
        if (wavelength < first && wavelength >= first * (1.0 - 1e-12))
            wavelength = first;
        if (wavelength > last && wavelength <= last * (1.0 + 1e-12))
            wavelength = last;
        if (!table->at(wavelength, p.m, p.k))
            return table->outsideMessage(wavelength);
    }
    const std::span<const double> angleSpan(angles);
    // The distribution takes the wavelength, the medium and the indices as they are, while the
    // branches for single spheres below pass x and indices already divided by the medium.
    if (distribution != nullptr) {
        mie::DistributionInput in;
        in.wavelength = p.wavelength;
        in.mediumIndex = p.medium;
        in.m = p.m;
        in.k = p.k;
        in.angles = angleSpan;
        in.normalization = inputs.normalization;
        in.tolerance = inputs.distribution.tolerance;
        const mie::DistributionStatus status =
            mie::computeDistribution(*distribution, in, w.distributionResult);
        if (!status.ok())
            return status.message;
        const mie::DistributionResult& r = w.distributionResult;
        // The cross sections come straight from the distribution's result, since there is no
        // single radius from which to form an area.
        const std::array<double, ScalarCount> v{r.qExt,   r.qSca, r.qAbs, r.qBack, r.qPr,   r.g,
                                                r.albedo, r.cExt, r.cSca, r.cAbs,  r.cBack, r.cPr};
        std::copy(v.begin(), v.end(), scalars);
        // Writes one quantity after another, each over all the angles. With 181 angles the second
        // quantity starts at offset 181, which is where addAngularCurves looks for it.
        if (angular != nullptr)
            for (std::size_t q = 0; q < quantities.size(); ++q)
                for (std::size_t i = 0; i < angles.size(); ++i)
                    *angular++ = angularValue(quantities[q], i, r.phase, r.s11, r.s12, r.s33, r.s34,
                                              r.polarization);
        return "";
    }
    mie::Status status;
    if (inputs.sphere.layers.empty()) {
        mie::Input in;
        // The library works with the index relative to the medium: m 1.5 in a medium of 1.33 goes
        // in as about 1.128.
        in.m = p.m / p.medium;
        in.k = p.k / p.medium;
        in.x = p.x;
        in.angles = angleSpan;
        in.normalization = inputs.normalization;
        status = mie::compute(in, w.workspace, w.result);
    } else {
        // The inner layers at their fractions of the outer size, then the shell.
        w.layers.clear();
        // A layer's size parameter is its fraction of the whole: fraction 0.5 at x 10 gives 5.
        // checkInputs has made the fractions rise, so the layers run from the inside out. They
        // keep their own m and k even when a table supplies those of the shell.
        for (const LayerInputs& layer : inputs.sphere.layers)
            w.layers.push_back({layer.m / p.medium, layer.k / p.medium, layer.fraction * p.x});
        w.layers.push_back({p.m / p.medium, p.k / p.medium, p.x});
        mie::LayeredInput in;
        in.layers = w.layers;
        in.angles = angleSpan;
        in.normalization = inputs.normalization;
        status = mie::computeLayered(in, w.workspace, w.result);
    }
    if (!status.ok())
        return std::string(status.message());
    const mie::Result& r = w.result;
    // Multiplying an efficiency by this area gives the cross section, in the square of the set's
    // length unit. checkSettings refuses cross sections for sets that have no radius, so the NaN
    // does not reach a plotted curve.
    const double area = std::numbers::pi * p.radius * p.radius; // NaN without a radius
    const std::array<double, ScalarCount> v{
        r.qExt,   r.qSca,        r.qAbs,        r.qBack,       r.qPr,          r.g,
        r.albedo, r.qExt * area, r.qSca * area, r.qAbs * area, r.qBack * area, r.qPr * area};
    std::copy(v.begin(), v.end(), scalars);
    if (angular != nullptr)
        for (std::size_t q = 0; q < quantities.size(); ++q)
            for (std::size_t i = 0; i < angles.size(); ++i)
                *angular++ = angularValue(quantities[q], i, r.phase, r.s11, r.s12, r.s33, r.s34,
                                          r.polarization);
    return "";
}

// The values of one set: scalars per value, and angular values per value when angles given.
struct SetValues
{
    // The grid as computed. Value i has its scalars from i * 12 and its angular values from i *
    // (quantities * angles) in the two arrays below.
    std::vector<double> values;
    std::vector<double> scalars;
    std::vector<double> angular;
    // Empty on success. After an error or a cancel the arrays keep zeros for the points not
    // reached, so both are to be looked at before the numbers.
    std::string error;
    bool cancelled = false;
};

// Computes the grid of one set on several threads and returns when all of them have ended.
// Failures found by the library come back as text in error, while a C++ exception from a thread is
// thrown again on the calling thread.
SetValues computeSet(const CurveInputs& inputs, std::vector<double> values,
                     const std::vector<double>& angles, const std::vector<Quantity>& quantities,
                     const std::stop_token& stop, Progress* progress, int threads)
{
    SetValues out;
    out.values = std::move(values);
    const std::size_t n = out.values.size();
    const std::size_t perPoint = angles.empty() ? 0 : angles.size() * quantities.size();
    // Both arrays get their full size before the threads start. Each point then writes to its own
    // slice, so the results need no lock and no vector grows while others write to it.
    out.scalars.assign(n * ScalarCount, 0.0);
    out.angular.assign(n * perPoint, 0.0);

    // The distribution and the table are made once per set and reach the threads as pointers to
    // const; what a thread changes is in its Worker.
    std::optional<mie::SizeDistribution> distribution;
    if (inputs.distribution.enabled)
        distribution =
            mie::distributionByName(inputs.distribution.kind, inputs.distribution.parameters);
    std::optional<mie::IndexTable> table;
    if (!inputs.sphere.indexTable.empty()) {
        std::string why;
        table = readIndexTable(inputs.sphere.indexTable, why);
        if (!table) {
            out.error = "the index table " + why;
            return out;
        }
    }

    // The first index nobody has taken yet. The chunk size drawn from it below is 1 for a
    // distribution; for single spheres 1000 points give chunks of 3, and fewer than 256 points
    // give chunks of 1.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorLock;
    std::string error;
    std::exception_ptr exception;
    // Small chunks for the slow distribution points, larger ones for single spheres.
    const std::size_t chunk = distribution ? 1 : std::max<std::size_t>(1, n / 256);
    // Run by each thread, the calling one included. It takes chunks until the grid is used up, a
    // point fails or a stop is requested.
    const auto work = [&] {
        try {
            Worker w;
            // Relaxed order is enough, as the flag only tells the others to take no more chunks.
            // The error text itself is read after the threads have been joined.
            while (!failed.load(std::memory_order_relaxed) && !stop.stop_requested()) {
                // The addition is atomic, so no two threads get the same chunk. The counter may
                // run past n; a thread that sees this is finished.
                const std::size_t first = next.fetch_add(chunk);
                if (first >= n)
                    return;
                // The last chunk may be shorter: with n 1000 and chunks of 3 it starts at 999 and
                // holds one point.
                const std::size_t last = std::min(n, first + chunk);
                for (std::size_t i = first; i < last; ++i) {
                    std::string why = computePoint(
                        inputs, distribution ? &*distribution : nullptr, table ? &*table : nullptr,
                        out.values[i], angles, quantities, w, out.scalars.data() + i * ScalarCount,
                        perPoint == 0 ? nullptr : out.angular.data() + i * perPoint);
                    // The first failure reported is kept. With several threads that need not be
                    // the one at the lowest value, and others may still finish the chunks they
                    // hold.
                    if (!why.empty()) {
                        const std::lock_guard lock(errorLock);
                        if (error.empty())
                            error = "at " + std::string(varyInputName(inputs.vary.input)) + " = " +
                                    formatNumber(out.values[i]) + ": " + why;
                        failed = true;
                        return;
                    }
                    // Asked after each point and not just after each chunk, so that a cancel does
                    // not wait for a whole chunk of slow points.
                    if (stop.stop_requested())
                        return;
                }
                // Counted per finished chunk; a chunk left early by a failure or a stop adds
                // nothing.
                if (progress != nullptr)
                    progress->done += static_cast<std::int64_t>(last - first);
            }
        } catch (...) {
            // An exception leaving the function of a std::jthread would end the program, so it is
            // stored here and thrown again after the join.
            const std::lock_guard lock(errorLock);
            if (!exception)
                exception = std::current_exception();
            failed = true;
        }
    };
    // No more threads than points. hardware_concurrency may return 0 when it cannot tell, hence
    // the floor of 1. A kept set of an angular plot has a single point and therefore runs on the
    // calling thread alone.
    const int count = static_cast<int>(std::min<std::size_t>(
        n,
        static_cast<std::size_t>(threads > 0 ? static_cast<unsigned>(threads)
                                             : std::max(1u, std::thread::hardware_concurrency()))));
    if (count <= 1) {
        work();
    } else {
        // The calling thread does a share too, so one thread fewer is started. The pool's
        // destructor joins them at the end of this block, which has to come before error and
        // exception are read below.
        std::vector<std::jthread> pool;
        pool.reserve(static_cast<std::size_t>(count - 1));
        for (int t = 1; t < count; ++t)
            pool.emplace_back(work);
        work();
    }
    if (exception)
        std::rethrow_exception(exception);
    out.error = error;
    // A stop requested after the last point still counts as a cancel, even though the values are
    // complete.
    out.cancelled = stop.stop_requested();
    return out;
}

// The quantity's title, followed in brackets by what sets the curve apart. A kept set names how it
// differs from the current inputs, and an angular curve also names the size it is drawn at. The
// current set of an efficiency plot gets the title alone.
std::string legendOf(Quantity q, const CurveInputs& set, const CurveInputs& current, int index,
                     PlotKind kind)
{
    std::string legend(quantityTitle(q));
    std::string detail;
    if (index > 0)
        detail = describeDifference(set, current);
    if (kind == PlotKind::Angular) {
        const std::string shown =
            std::string(varyInputName(set.vary.input)) + " " + formatNumber(set.shown);
        detail = detail.empty() || detail.find(shown) != std::string::npos
                     ? (detail.empty() ? shown : detail)
                     : shown + ", " + detail;
    }
    if (!detail.empty())
        legend += " (" + detail + ")";
    return legend;
}

// Spells out the inputs in full, where the legend gives just the differences. Kept sets are
// numbered from 1 here because index 0 is the current set, so "keep1" is the set that error
// messages call "keep[0]".
std::string headerOf(Quantity q, const CurveInputs& set, int index, PlotKind kind)
{
    std::string header(quantityName(q));
    const std::string unit = quantityUnit(q, set);
    if (!unit.empty())
        header += " (" + unit + ")";
    if (index > 0)
        header += " keep" + std::to_string(index);
    return header + " " + describeInputs(set, kind);
}

// Adds one curve per quantity for a single size. The pointer must be at the start of that size's
// block, laid out in the order of settings.quantities, with angles.size() values for each.
void addAngularCurves(PlotData& data, const PlotSettings& settings, const CurveInputs& set,
                      int index, const std::vector<double>& angles, const double* angular)
{
    for (std::size_t q = 0; q < settings.quantities.size(); ++q) {
        const Quantity quantity = settings.quantities[q];
        Curve c;
        c.quantity = quantity;
        c.set = index;
        c.legend = legendOf(quantity, set, settings.inputs, index, PlotKind::Angular);
        c.header = headerOf(quantity, set, index, PlotKind::Angular);
        c.right = std::find(settings.right.begin(), settings.right.end(), quantity) !=
                  settings.right.end();
        c.x = angles;
        // With 181 angles, quantity 0 takes the values 0 to 180 and quantity 1 those from 181 to
        // 361.
        c.y.assign(angular + q * angles.size(), angular + (q + 1) * angles.size());
        data.curves.push_back(std::move(c));
    }
}

} // namespace

// Lists the inputs that stay fixed as name=value items with blanks between them. The varied input
// is left out, because it has no single value along the curve; an angular plot adds it at the end
// with the size shown.
std::string describeInputs(const CurveInputs& inputs, PlotKind kind)
{
    const SphereInputs& s = inputs.sphere;
    const VaryInput v = inputs.vary.input;
    const std::string unit(lengthUnitName(s.unit));
    std::string out;
    const auto add = [&](const std::string& item) {
        if (!out.empty())
            out += ' ';
        out += item;
    };
    // With an index table m and k change with the wavelength, so the table's file name further
    // down takes their place.
    if (v != VaryInput::RealIndex && s.indexTable.empty())
        add("m=" + formatNumber(s.m));
    if (v != VaryInput::Absorption && s.indexTable.empty())
        add("k=" + formatNumber(s.k));
    add("medium=" + formatNumber(s.medium));
    if (!s.indexTable.empty())
        add("table=" + std::filesystem::path(s.indexTable).filename().string());
    // Layers count from 1 here, from the inside out, whereas the keys of checkInputs count them
    // from 0.
    for (std::size_t i = 0; i < s.layers.size(); ++i)
        add("layer" + std::to_string(i + 1) + "=m" + formatNumber(s.layers[i].m) + "k" +
            formatNumber(s.layers[i].k) + "f" + formatNumber(s.layers[i].fraction));
    if (inputs.distribution.enabled) {
        add("distribution=" + inputs.distribution.kind);
        // The names compared here are written as plain numbers; any other parameter is treated as
        // a length and gets the sphere's unit. A new parameter without a unit has to be added to
        // this list.
        for (const auto& [name, value] : inputs.distribution.parameters)
            add(name + "=" + formatNumber(value) +
                (name == "sigma" || name == "veff" || name == "alpha" || name == "gamma" ||
                         name == "b"
                     ? ""
                     : unit));
        if (v != VaryInput::Wavelength)
            add("wavelength=" + formatNumber(s.wavelength) + unit);
    } else if (v == VaryInput::Radius) {
        add("wavelength=" + formatNumber(s.wavelength) + unit);
    } else if (v == VaryInput::Wavelength) {
        add("radius=" + formatNumber(s.radius) + unit);
    } else if (s.size == SizeGiven::RadiusAndWavelength) {
        if (v != VaryInput::SizeParameter)
            add("radius=" + formatNumber(s.radius) + unit);
        add("wavelength=" + formatNumber(s.wavelength) + unit);
    } else if (v != VaryInput::SizeParameter) {
        add("x=" + formatNumber(s.x));
    }
    if (kind == PlotKind::Angular) {
        std::string shown = std::string(varyInputName(v)) + "=" + formatNumber(inputs.shown);
        if (v == VaryInput::Radius || v == VaryInput::Wavelength)
            shown += lengthUnitName(inputs.vary.unit);
        add(shown);
        add("normalization=" + std::string(mie::phaseNormalizationName(inputs.normalization)));
    }
    return out;
}

// Compares field by field and names the kept set's value where the two differ, so the text reads
// as a description of the kept curve. Lengths are written in the kept set's own unit.
std::string describeDifference(const CurveInputs& kept, const CurveInputs& current)
{
    const SphereInputs& a = kept.sphere;
    const SphereInputs& b = current.sphere;
    const VaryInput v = kept.vary.input;
    std::string out;
    const auto add = [&](const std::string& item) {
        if (!out.empty())
            out += ", ";
        out += item;
    };
    const std::string unit(lengthUnitName(a.unit));
    if (v != VaryInput::RealIndex && a.m != b.m)
        add("m " + formatNumber(a.m));
    if (v != VaryInput::Absorption && a.k != b.k)
        add("k " + formatNumber(a.k));
    if (a.medium != b.medium)
        add("medium " + formatNumber(a.medium));
    if (a.indexTable != b.indexTable)
        add(a.indexTable.empty() ? std::string("no table")
                                 : std::filesystem::path(a.indexTable).filename().string());
    if (a.layers != b.layers) {
        // Without layers there is nothing for the loop below to name, so the difference from a
        // layered sphere needs its own word.
        if (a.layers.empty())
            add("homogeneous");
        for (const LayerInputs& layer : a.layers)
            add("layer m " + formatNumber(layer.m) + ", k " + formatNumber(layer.k) + " to " +
                formatNumber(layer.fraction) + " r");
    }
    if (v != VaryInput::SizeParameter && a.size == SizeGiven::SizeParameter &&
        !kept.distribution.enabled && (a.x != b.x || b.size != a.size))
        add("x " + formatNumber(a.x));
    if (a.size == SizeGiven::RadiusAndWavelength || kept.distribution.enabled ||
        v == VaryInput::Radius || v == VaryInput::Wavelength) {
        if (v != VaryInput::Radius && !kept.distribution.enabled &&
            (a.radius != b.radius || a.unit != b.unit) && v == VaryInput::Wavelength)
            add("radius " + formatNumber(a.radius) + " " + unit);
        if (v != VaryInput::Wavelength && (a.wavelength != b.wavelength || a.unit != b.unit))
            add("wavelength " + formatNumber(a.wavelength) + " " + unit);
    }
    if (kept.distribution.enabled != current.distribution.enabled ||
        kept.distribution.kind != current.distribution.kind ||
        kept.distribution.parameters != current.distribution.parameters) {
        if (!kept.distribution.enabled) {
            add("one sphere");
        } else {
            std::string d = kept.distribution.kind;
            for (const auto& [name, value] : kept.distribution.parameters)
                d += " " + name + " " + formatNumber(value);
            add(d);
        }
    }
    if (kept.vary.input != current.vary.input || kept.vary.from != current.vary.from ||
        kept.vary.to != current.vary.to)
        add(std::string(varyInputName(v)) + " " + formatNumber(kept.vary.from) + " to " +
            formatNumber(kept.vary.to));
    if (kept.normalization != current.normalization)
        add("normalisation " + std::string(mie::phaseNormalizationName(kept.normalization)));
    // Two equal sets would leave the legend with nothing to tell the kept curve by, so the text is
    // never empty.
    if (out.empty())
        out = "kept";
    return out;
}

// Fills the outcome with curves, or with an error or the cancelled flag, which the caller should
// look at before the data. Sets that finished before a failure or a cancel may already have left
// their curves there.
ComputeOutcome computePlot(const PlotSettings& settings, const std::stop_token& stop,
                           Progress* progress, int threads)
{
    ComputeOutcome outcome;
    // The steps below lean on this check: the logarithms of the grid, the divisions by lengths and
    // the parsing of the angles assume settings that have passed it.
    if (const Problem p = checkSettings(settings); !p.ok()) {
        outcome.error = p.key + ": " + p.reason;
        return outcome;
    }
    PlotData& data = outcome.data;
    data.kind = settings.kind;
    const bool angular = settings.kind == PlotKind::Angular;
    data.xTitle = angular ? "angle (deg)" : varyTitle(settings.inputs.vary);

    // Set 0 is the current inputs and kept set i is set i + 1, which is also the number stored in
    // Curve::set.
    std::vector<const CurveInputs*> sets{&settings.inputs};
    for (const CurveInputs& k : settings.kept)
        sets.push_back(&k);

    // The grids first, so that the progress bar knows the whole.
    std::vector<std::vector<double>> grids;
    // An efficiency plot computes the whole range of each set. An angular plot does so for the
    // current set alone, and a kept set needs just the size it shows.
    for (std::size_t s = 0; s < sets.size(); ++s) {
        if (!angular) {
            grids.push_back(rangeValues(sets[s]->vary));
        } else if (s == 0) {
            std::vector<double> values = rangeValues(sets[s]->vary);
            const double shown = sets[s]->shown;
            // A binary search, which works because the grid rises from start to end. For a grid of
            // 0, 5, 10 and a shown size of 7 it stops at 10, and the insertion gives 0, 5, 7, 10;
            // a size already on the grid is not added twice.
            const auto at = std::lower_bound(values.begin(), values.end(), shown);
            if (at == values.end() || *at != shown)
                values.insert(at, shown);
            grids.push_back(std::move(values));
        } else {
            grids.push_back({sets[s]->shown});
        }
    }
    // The total counts grid values, whatever the number of angles: 200 points, an inserted size
    // and two kept sets make 203.
    if (progress != nullptr) {
        std::int64_t total = 0;
        for (const auto& g : grids)
            total += static_cast<std::int64_t>(g.size());
        progress->done = 0;
        progress->total = total;
    }

    for (std::size_t s = 0; s < sets.size(); ++s) {
        const CurveInputs& set = *sets[s];
        const int index = static_cast<int>(s);
        std::vector<double> angles;
        // The reason can be ignored because checkSettings has accepted this same text.
        if (angular)
            (void)parseAngles(set.angles, angles);
        SetValues values = computeSet(set, std::move(grids[s]), angles, settings.quantities, stop,
                                      progress, threads);
        // Asked before the error, so a run that was stopped is reported as cancelled even if a
        // point had failed as well.
        if (values.cancelled) {
            outcome.cancelled = true;
            return outcome;
        }
        if (!values.error.empty()) {
            // s counts the current inputs as 0, so 1 is taken off to match the index of the kept
            // list and of the keys in checkSettings.
            outcome.error = (s == 0 ? "" : "keep[" + std::to_string(s - 1) + "] ") + values.error;
            return outcome;
        }
        if (!angular) {
            for (const Quantity q : settings.quantities) {
                Curve c;
                c.quantity = q;
                c.set = index;
                c.legend = legendOf(q, set, settings.inputs, index, settings.kind);
                c.header = headerOf(q, set, index, settings.kind);
                c.unit = quantityUnit(q, set);
                c.right = std::find(settings.right.begin(), settings.right.end(), q) !=
                          settings.right.end();
                c.x = values.values;
                c.y.reserve(values.values.size());
                // Takes one column out of the rows of 12: for row 2 and the quantity numbered 3
                // that is scalar 2 * 12 + 3 = 27.
                for (std::size_t i = 0; i < values.values.size(); ++i)
                    c.y.push_back(values.scalars[i * ScalarCount + static_cast<std::size_t>(q)]);
                data.curves.push_back(std::move(c));
            }
            continue;
        }
        const std::size_t perPoint = angles.size() * settings.quantities.size();
        if (s == 0) {
            SizeScan& scan = data.scan;
            scan.values = values.values;
            scan.angles = angles;
            scan.quantities = settings.quantities;
            scan.qExt.reserve(values.values.size());
            // Column 0 of the scalars, the extinction efficiency, at each size of the scan.
            for (std::size_t i = 0; i < values.values.size(); ++i)
                scan.qExt.push_back(values.scalars[i * ScalarCount]);
            // The values are moved because they can be large. From here on values.angular is
            // empty, so the curves of set 0 have to be cut from scan.angular.
            scan.angular = std::move(values.angular);
            // The exact comparison finds a match because the size was put into this very grid
            // above, unchanged.
            const auto at = std::find(scan.values.begin(), scan.values.end(), set.shown);
            scan.shownIndex = static_cast<int>(at - scan.values.begin());
            addAngularCurves(data, settings, set, 0, angles,
                             scan.angular.data() +
                                 static_cast<std::size_t>(scan.shownIndex) * perPoint);
        } else {
            addAngularCurves(data, settings, set, index, angles, values.angular.data());
        }
    }
    return outcome;
}

// Shows another size of a finished scan by cutting its curves from the stored values. An index
// outside the scan, or a plot that is not angular, leaves the data unchanged.
void showScanPoint(PlotData& data, const PlotSettings& settings, int index)
{
    SizeScan& scan = data.scan;
    if (data.kind != PlotKind::Angular || index < 0 ||
        index >= static_cast<int>(scan.values.size()))
        return;
    scan.shownIndex = index;
    // A copy, so that legends and headers name the new size while the caller's settings keep the
    // old one.
    CurveInputs set = settings.inputs;
    set.shown = scan.values[static_cast<std::size_t>(index)];
    // The kept sets' curves do not depend on the scan's position, so they are set aside and put
    // back unchanged. The current set's curves go in front again, the order computePlot produced.
    std::vector<Curve> kept;
    for (Curve& c : data.curves)
        if (c.set != 0)
            kept.push_back(std::move(c));
    data.curves.clear();
    PlotSettings shownSettings = settings;
    // The stored blocks are divided by the quantities the scan was computed with. Using a list
    // that has changed since would cut the curves at wrong offsets.
    shownSettings.quantities = scan.quantities;
    const std::size_t perPoint = scan.angles.size() * scan.quantities.size();
    addAngularCurves(data, shownSettings, set, 0, scan.angles,
                     scan.angular.data() + static_cast<std::size_t>(index) * perPoint);
    for (Curve& c : kept)
        data.curves.push_back(std::move(c));
}

} // namespace orvane::plot

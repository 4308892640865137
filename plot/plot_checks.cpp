/*
 * Decides whether a plot's inputs can be computed and turns typed text into the numbers the
 * computation uses. The small check functions judge one value each and hand back a reason, empty
 * when the value is accepted. checkInputs chains them for one set of inputs and stops at the first
 * refusal; checkSettings runs it over the current inputs and the kept sets, then applies the rules
 * that need the whole plot. A map of angle texts travels through these calls so that a repeated
 * text is parsed once. The order matters, because later rules divide by and count with values that
 * earlier ones accepted. parseAngles, readIndexTable and rangeValues also supply the computation
 * with its angles, table and grid.
 */
#include "plot/plot_checks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>
#include <sstream>
#include <system_error>

#include "orvane/mie/distribution_parameters.h"
#include "orvane/mie/layered.h"
#include "platform/file_replace.h"
#include "plot/json_value.h"

namespace orvane::plot {

namespace {

// Narrows the view without copying, so the result points into the caller's text and lives no
// longer than it. Blanks and tabs alone are dropped; a line break stays and makes the number
// parser refuse the text.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Cuts at each separator and trims each part. Empty parts are kept, so "0:180:" gives three parts
// with the last one empty, and an empty text gives one empty part; the callers decide what an
// empty part means.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        // After the last separator at is npos, so the length is a huge number that substr cuts
        // down to what is left of the text.
        parts.push_back(trimmed(text.substr(start, at - start)));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

// The size parameter of a radius and wavelength in the same unit.
double sizeParameterOf(double radius, double wavelength, double medium)
{
    // The wavelength is the one in vacuum; multiplying by the medium's index is the same as
    // dividing the wavelength by it. Radius 1, wavelength 0.5 and medium 1 give about 12.57.
    return 2.0 * std::numbers::pi * radius * medium / wavelength;
}

Problem problem(std::string key, std::string reason)
{
    return Problem{std::move(key), std::move(reason)};
}

// Picks the rule for an end of the range from what is varied, so that an end meets the same limits
// as the value typed into the field of that input.
std::string checkVaryValue(VaryInput input, double value)
{
    switch (input) {
    case VaryInput::SizeParameter:
        return checkSizeParameter(value);
    case VaryInput::Radius:
    case VaryInput::Wavelength:
        return checkLength(value);
    case VaryInput::RealIndex:
        return checkRealIndex(value);
    case VaryInput::Absorption:
        return checkAbsorption(value);
    }
    return "";
}

} // namespace

std::optional<double> parseNumberText(std::string_view text)
{
    text = trimmed(text);
    // std::from_chars takes a leading minus but not a leading plus, so one plus is removed here.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    // from_chars also reads "inf", "nan" and hexadecimal-free forms only: refuse letters other
    // than an exponent's.
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
            return std::nullopt;
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number beyond the range of a double sets ec, and leftover characters leave ptr short of
    // the end: "1e400" fails by the first and "1.2.3" by the second.
    if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string checkRealIndex(double m)
{
    // Written as a negated comparison so that NaN, for which every ordering comparison is false,
    // is refused too. The other checks use the same form.
    if (!(m > 0.0))
        return "m must be above 0";
    // Infinity passes the test above and is caught by this one.
    if (m > mie::MaxRefractiveIndex)
        return "m must be at most 1e6";
    return "";
}

std::string checkAbsorption(double k)
{
    // Zero is accepted here, unlike for m: it stands for a sphere that does not absorb.
    if (!(k >= 0.0))
        return "k must be 0 or above";
    if (k > mie::MaxRefractiveIndex)
        return "k must be at most 1e6";
    return "";
}

std::string checkMediumIndex(double n)
{
    if (!(n > 0.0))
        return "the medium's index must be above 0";
    if (n > mie::MaxRefractiveIndex)
        return "the medium's index must be at most 1e6";
    return "";
}

std::string checkSizeParameter(double x)
{
    if (!(x >= mie::MinSizeParameter && x <= mie::MaxSizeParameter))
        return "the size parameter must lie from 1e-8 to 1e6";
    return "";
}

std::string checkLength(double length)
{
    // There is no upper limit for a length, so infinity needs its own test. How large or small a
    // length may be in practice follows from the size parameter it gives, which checkInputs tests.
    if (!(length > 0.0) || !std::isfinite(length))
        return "a length must be above 0";
    return "";
}

std::string checkPointCount(double points)
{
    // Takes a double so that a typed 2.5 can be refused instead of being cut to 2: it differs from
    // its floor. The range is tested first, which also rules out infinity.
    if (!(points >= 2.0 && points <= MaxPoints) || points != std::floor(points))
        return "the number of points is a whole number from 2 to 100000";
    return "";
}

std::string checkTolerance(double tolerance)
{
    if (!(tolerance >= 1e-12 && tolerance <= 0.1))
        return "the tolerance must lie from 1e-12 to 0.1";
    return "";
}

// The separator picks the form: a colon means a range, otherwise a comma means a list, otherwise
// the text is a count. The result is built in a local vector and moved to angles at the very end,
// so a refused text leaves the caller's vector as it was.
std::string parseAngles(std::string_view text, std::vector<double>& angles)
{
    const std::string most = std::to_string(MaxAngles);
    const auto inRange = [](double a) { return a >= 0.0 && a <= 180.0; };
    std::vector<double> parsed;
    text = trimmed(text);
    if (text.find(':') != std::string_view::npos) {
        const std::vector<std::string_view> parts = split(text, ':');
        if (parts.size() != 3)
            return "a range of angles is start:stop:step, such as 0:180:0.5";
        const std::optional<double> first = parseNumberText(parts[0]);
        const std::optional<double> last = parseNumberText(parts[1]);
        const std::optional<double> stride = parseNumberText(parts[2]);
        if (!first || !last || !stride)
            return "a range of angles is start:stop:step, such as 0:180:0.5";
        const double startValue = *first;
        const double stopValue = *last;
        const double stepValue = *stride;
        const double* start = &startValue;
        const double* stop = &stopValue;
        const double* step = &stepValue;
        if (!inRange(*start) || !inRange(*stop))
            return "every angle must lie from 0 to 180 degrees";
        if (!(*step > 0.0))
            return "the step of a range of angles must be above 0";
        if (*stop < *start)
            return "a range of angles must not end below its start";
        // The factor just above 1 lifts a quotient that rounding left slightly below a whole
        // number. For 0:0.3:0.1 the division gives 2.9999999999999996, which becomes just over 3,
        // so the floor is 3 and the count 4: 0, 0.1, 0.2 and 0.3.
        const double count = std::floor((*stop - *start) / *step * (1.0 + 1e-12)) + 1.0;
        // Compared while still a double: a tiny step can give a count far beyond int, or infinity,
        // and the conversion in the loop below is defined only because such counts have been
        // refused.
        if (count > MaxAngles)
            return "the range gives more than " + most + " angles; take a larger step";
        for (int i = 0; i < static_cast<int>(count); ++i) {
            // Through 12 significant digits, so that 0:180:0.1 gives 0.3, not
            // 0.30000000000000004.
            char buffer[40];
            // Each angle comes from its index and not from adding the step repeatedly, so rounding
            // errors do not pile up along the range. Twelve digits in general format fit well
            // within the 40 characters.
            const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, *start + i * *step,
                                                 std::chars_format::general, 12);
            double angle = 0.0;
            std::from_chars(buffer, ptr, angle);
            (void)ec;
            // The slack in the count and the rounding to 12 digits could carry the last angle past
            // the limit, so it is held at 180.
            parsed.push_back(std::min(angle, 180.0));
        }
    } else if (text.find(',') != std::string_view::npos) {
        for (const std::string_view part : split(text, ',')) {
            // Empty parts are skipped, so a trailing comma as in "0,1," does no harm while a list
            // is being typed. A text of commas alone ends up with no angles and is refused below.
            if (part.empty())
                continue;
            const auto angle = parseNumberText(part);
            if (!angle)
                return "a list of angles is numbers between commas, such as 0,1,2.5";
            if (!inRange(*angle))
                return "every angle must lie from 0 to 180 degrees";
            parsed.push_back(*angle);
        }
        if (parsed.size() > static_cast<std::size_t>(MaxAngles))
            return "the list holds more than " + most + " angles";
        if (parsed.empty())
            return "the list of angles is empty";
    } else {
        const auto count = parseNumberText(text);
        if (!count)
            return "the angles are a list 0,1,2.5, a range 0:180:0.5 or a count 181";
        // The limits are tested before the conversion to int, which needs a whole number that
        // fits. An angle count may be 1, whereas a range of points needs at least 2.
        if (*count < 1 || *count > MaxAngles || *count != std::floor(*count))
            return "a count of angles is a whole number from 1 to " + most;
        parsed = mie::evenAngleGrid(static_cast<int>(*count));
    }
    angles = std::move(parsed);
    return "";
}

std::optional<mie::IndexTable> readIndexTable(const std::string& path, std::string& why)
{
    // The limit is 16 * 2^20 = 16777216 bytes, the 16 MiB named in the refusal below; the two have
    // to change together.
    const SmallFileRead read = readSmallFile(path, 16u << 20);
    switch (read.outcome) {
    case SmallFileRead::Outcome::Read:
        break;
    case SmallFileRead::Outcome::Missing:
        why = "cannot read " + path + ": no such file";
        return std::nullopt;
    case SmallFileRead::Outcome::NotRegular:
        why = "cannot read " + path + ": not a regular file";
        return std::nullopt;
    case SmallFileRead::Outcome::TooLarge:
        why = "cannot read " + path + ": larger than 16 MiB";
        return std::nullopt;
    case SmallFileRead::Outcome::Failed:
        why = "cannot read " + path + ": " + systemErrorText(read.error);
        return std::nullopt;
    }
    std::istringstream text(read.content);
    mie::IndexTableError error;
    std::optional<mie::IndexTable> table = mie::IndexTable::parse(text, error);
    // The parser's message says what is wrong within the text but comes without the path, which is
    // put in front here. On success why is left untouched.
    if (!table)
        why = path + ": " + error.message;
    return table;
}

// Interpolates with t running from 0 to 1. From 1 to 100 with 3 points, linear spacing gives 1,
// 50.5, 100 and log spacing gives 1, 10, 100. Log spacing needs both ends above 0, which
// checkInputs makes sure of.
std::vector<double> rangeValues(const VaryRange& vary)
{
    std::vector<double> values;
    const int n = vary.points;
    if (n < 1)
        return values;
    values.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // A single point would otherwise divide 0 by 0.
        const double t = n == 1 ? 0.0 : static_cast<double>(i) / (n - 1);
        double v = 0.0;
        if (vary.spacing == Spacing::Log)
            v = std::exp(std::log(vary.from) + t * (std::log(vary.to) - std::log(vary.from)));
        else
            v = vary.from + t * (vary.to - vary.from);
        values.push_back(v);
    }
    // The ends are written back as given because exp(log(v)) need not return v exactly.
    // computePlot looks for the size shown by exact equality, and that size may be one of the
    // ends.
    values.front() = vary.from;
    values.back() = vary.to;
    return values;
}

namespace {

// The angles of each text checked so far: why they are refused, or how many they are. Kept
// sets take the current inputs' angles, so that a plot's texts are each read once, however
// many sets share them.
using AngleTexts = std::map<std::string, std::pair<std::string, std::size_t>, std::less<>>;

// Looks the text up and parses it on the first request. The returned reference stays valid while
// the map lives, since adding entries to a std::map does not move the existing ones. A refused
// text is remembered as well, with its reason and a count of 0.
const std::pair<std::string, std::size_t>& anglesOf(const std::string& text, AngleTexts& known)
{
    auto at = known.find(text);
    if (at == known.end()) {
        std::vector<double> angles;
        std::string why = parseAngles(text, angles);
        at = known.emplace(text, std::make_pair(std::move(why), angles.size())).first;
    }
    return at->second;
}

// The order is part of the result, since the first refusal is the one reported. Single values come
// first, then the range, the layers, the table, the sizes and last the angular inputs; the
// divisions by the medium's index rely on its check at the top.
Problem checkInputs(const CurveInputs& inputs, PlotKind kind, AngleTexts& angleTexts)
{
    const SphereInputs& s = inputs.sphere;
    const VaryRange& v = inputs.vary;
    if (auto why = checkRealIndex(s.m); !why.empty())
        return problem("sphere.m", why);
    if (auto why = checkAbsorption(s.k); !why.empty())
        return problem("sphere.k", why);
    if (auto why = checkMediumIndex(s.medium); !why.empty())
        return problem("sphere.medium", why);
    if (auto why = checkVaryValue(v.input, v.from); !why.empty())
        return problem("vary.from", why);
    if (auto why = checkVaryValue(v.input, v.to); !why.empty())
        return problem("vary.to", why);
    // Strictly above, so equal ends are refused and the grid of rangeValues always advances.
    if (!(v.from < v.to))
        return problem("vary.to", "the range must end above its start");
    if (auto why = checkPointCount(v.points); !why.empty())
        return problem("vary.points", why);
    // This matters for a varied k, the one input whose own check accepts 0 as a start; the
    // logarithm of 0 would spoil the whole grid.
    if (v.spacing == Spacing::Log && !(v.from > 0.0))
        return problem("vary.spacing", "log spacing needs a range above 0");

    // The 1 stands for the outer shell, which is the sphere's own m and k and is not listed in
    // layers.
    if (s.layers.size() + 1 > static_cast<std::size_t>(mie::MaxLayerCount))
        return problem("sphere.layers",
                       "a sphere has at most " + std::to_string(mie::MaxLayerCount) + " layers");
    for (std::size_t i = 0; i < s.layers.size(); ++i) {
        const LayerInputs& layer = s.layers[i];
        const std::string key = "sphere.layers[" + std::to_string(i) + "]";
        if (auto why = checkRealIndex(layer.m); !why.empty())
            return problem(key + ".m", why);
        if (auto why = checkAbsorption(layer.k); !why.empty())
            return problem(key + ".k", why);
        // Fractions must rise strictly from the inside out, starting above 0. Layers at 0.5 and
        // 0.8 pass; 0.5 followed by 0.5 is refused because the second would have no thickness. The
        // fraction 1 belongs to the shell.
        const double inside = i == 0 ? 0.0 : s.layers[i - 1].fraction;
        if (!(layer.fraction > inside && layer.fraction < 1.0))
            return problem(key + ".fraction",
                           i == 0 ? "a layer's fraction of the radius lies between 0 and 1"
                                  : "each layer's fraction must lie above the one inside it "
                                    "and below 1");
        // The library gets indices divided by the medium's, so the limits apply to the modulus of
        // m and k over the medium: m 3, k 4 and medium 1 give 5.
        if (std::hypot(layer.m, layer.k) / s.medium > mie::MaxRefractiveIndex ||
            std::hypot(layer.m, layer.k) / s.medium < mie::MinRefractiveIndex)
            return problem(key + ".m", "the index relative to the medium must lie from 1e-3 "
                                       "to 1e6");
    }
    if (!s.indexTable.empty()) {
        if (v.input == VaryInput::RealIndex || v.input == VaryInput::Absorption)
            return problem("vary.input", "m and k come from the index table: vary the size or "
                                         "the wavelength");
        // Looking up the table takes a wavelength. Varying the radius or the wavelength brings one
        // along, and varying m or k was refused just above, which leaves a varied size parameter
        // with a size given as x alone.
        if (!inputs.distribution.enabled && s.size == SizeGiven::SizeParameter &&
            v.input == VaryInput::SizeParameter)
            return problem("sphere.table", "an index table needs the wavelength: give the "
                                           "size as a radius and a wavelength");
    }
    const bool distribution = inputs.distribution.enabled;
    if (distribution && !s.layers.empty())
        return problem("sphere.layers", "a size distribution is of homogeneous spheres only");
    // Turns a length in the range's unit into the sphere's unit, because a size parameter needs
    // both lengths in the same one. With the range in units of 0.001 µm and the sphere in µm the
    // factor is 0.001, so 500 becomes 0.5.
    const double toUnit = micrometresPer(v.unit) / micrometresPer(s.unit);
    if (distribution) {
        if (v.input == VaryInput::SizeParameter || v.input == VaryInput::Radius)
            return problem("vary.input", "a distribution gives the sizes itself: vary the "
                                         "wavelength, m or k");
        const mie::SizeDistribution d =
            mie::distributionByName(inputs.distribution.kind, inputs.distribution.parameters);
        if (!d.ok())
            return problem("distribution", d.error());
        if (auto why = checkTolerance(inputs.distribution.tolerance); !why.empty())
            return problem("distribution.tolerance", why);
        // A varied wavelength had both its ends checked as lengths above, and the sphere's own
        // wavelength is then not used.
        if (v.input != VaryInput::Wavelength)
            if (auto why = checkLength(s.wavelength); !why.empty())
                return problem("sphere.wavelength", why);
    } else {
        // The size parameters at the ends of the range must be the library's.
        double xLow = s.x;
        // Both start as the size parameter typed in. That stands when m or k is varied and the
        // size is given as x; the other cases replace the pair and the key to blame.
        double xHigh = s.x;
        std::string sizeKey = "sphere.x";
        switch (v.input) {
        case VaryInput::SizeParameter:
            xLow = v.from;
            xHigh = v.to;
            sizeKey = "vary";
            break;
        case VaryInput::Radius:
            if (auto why = checkLength(s.wavelength); !why.empty())
                return problem("sphere.wavelength", why);
            xLow = sizeParameterOf(v.from * toUnit, s.wavelength, s.medium);
            xHigh = sizeParameterOf(v.to * toUnit, s.wavelength, s.medium);
            sizeKey = "vary";
            break;
        case VaryInput::Wavelength:
            if (auto why = checkLength(s.radius); !why.empty())
                return problem("sphere.radius", why);
            // The size parameter falls as the wavelength grows, so the long end of the range gives
            // the low value. Radius 1 in a medium of index 1, from wavelength 0.5 to 1, runs from
            // about 12.57 down to 6.28.
            xLow = sizeParameterOf(s.radius, v.to * toUnit, s.medium);
            xHigh = sizeParameterOf(s.radius, v.from * toUnit, s.medium);
            sizeKey = "vary";
            break;
        case VaryInput::RealIndex:
        case VaryInput::Absorption:
            if (s.size == SizeGiven::RadiusAndWavelength) {
                if (auto why = checkLength(s.radius); !why.empty())
                    return problem("sphere.radius", why);
                if (auto why = checkLength(s.wavelength); !why.empty())
                    return problem("sphere.wavelength", why);
                xLow = xHigh = sizeParameterOf(s.radius, s.wavelength, s.medium);
                sizeKey = "sphere.radius";
            }
            break;
        }
        // The size parameter changes in one direction along each range, so if both ends lie within
        // the limits, the values between them do too.
        if (!checkSizeParameter(xLow).empty() || !checkSizeParameter(xHigh).empty())
            return problem(sizeKey, "the sizes give size parameters beyond 1e-8 to 1e6 (" +
                                        formatNumber(xLow) + " to " + formatNumber(xHigh) + ")");
        // The index relative to the medium, over the range.
        const double mHigh = v.input == VaryInput::RealIndex ? v.to : s.m;
        const double kHigh = v.input == VaryInput::Absorption ? v.to : s.k;
        const double mLow = v.input == VaryInput::RealIndex ? v.from : s.m;
        const double kLow = v.input == VaryInput::Absorption ? v.from : s.k;
        // The modulus grows with both m and k, so it is enough to test the upper end of the range
        // against the maximum and the lower end against the minimum.
        if (std::hypot(mHigh, kHigh) / s.medium > mie::MaxRefractiveIndex ||
            std::hypot(mLow, kLow) / s.medium < mie::MinRefractiveIndex)
            return problem("sphere.medium",
                           "the index relative to the medium must lie from 1e-3 to 1e6");
    }
    if (kind == PlotKind::Angular) {
        if (const std::string& why = anglesOf(inputs.angles, angleTexts).first; !why.empty())
            return problem("angles", why);
        // computePlot inserts the size shown into the ascending grid of the scan, so a size
        // outside the range would stretch the scan beyond what was asked for.
        if (!(inputs.shown >= v.from && inputs.shown <= v.to))
            return problem("x", "the size shown must lie in the range, from " +
                                    formatNumber(v.from) + " to " + formatNumber(v.to));
    }
    return {};
}

} // namespace

Problem checkInputs(const CurveInputs& inputs, PlotKind kind)
{
    // The map lasts for this one call, so a caller checking many sets in this way parses a shared
    // angle text again for each.
    AngleTexts angleTexts;
    return checkInputs(inputs, kind, angleTexts);
}

Problem checkSettings(const PlotSettings& settings)
{
    AngleTexts angleTexts;
    if (Problem p = checkInputs(settings.inputs, settings.kind, angleTexts); !p.ok())
        return p;
    // Tested before the loop, so that a plot with far too many sets is refused without checking
    // each of them.
    if (settings.kept.size() > MaxKeptSets)
        return problem("keep", "a plot keeps at most " + std::to_string(MaxKeptSets) + " sets");
    for (std::size_t i = 0; i < settings.kept.size(); ++i)
        if (Problem p = checkInputs(settings.kept[i], settings.kind, angleTexts); !p.ok())
            return problem("keep[" + std::to_string(i) + "]." + p.key, p.reason);
    if (settings.quantities.empty())
        return problem("quantities", "name at least one quantity");
    // Pointers to the current inputs and then the kept sets, in the order computePlot uses;
    // position 0 is the current set in both places. They point into settings, which outlives them
    // here.
    const std::vector<const CurveInputs*> sets = [&] {
        std::vector<const CurveInputs*> all{&settings.inputs};
        for (const CurveInputs& k : settings.kept)
            all.push_back(&k);
        return all;
    }();
    for (const Quantity q : settings.quantities) {
        if (kindOf(q) != settings.kind)
            return problem(
                "quantities",
                std::string(quantityName(q)) + " is not a quantity of " +
                    (settings.kind == PlotKind::Angular ? "an angular" : "an efficiency") +
                    " plot");
        // A cross section is an efficiency times the area of the sphere, and without a radius
        // computePoint would give NaN. Varying the radius or the wavelength supplies a radius, and
        // a distribution has its own sizes, so those sets pass. One kept set lacking a radius is
        // enough to refuse the quantity.
        if (isCrossSection(q))
            for (const CurveInputs* set : sets)
                if (!set->distribution.enabled && set->sphere.size == SizeGiven::SizeParameter &&
                    (set->vary.input == VaryInput::SizeParameter ||
                     set->vary.input == VaryInput::RealIndex ||
                     set->vary.input == VaryInput::Absorption))
                    return problem("quantities",
                                   std::string(quantityName(q)) +
                                       " needs a radius and a wavelength, not x alone");
    }
    for (std::size_t i = 0; i < settings.quantities.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (settings.quantities[i] == settings.quantities[j])
                return problem("quantities", std::string(quantityName(settings.quantities[i])) +
                                                 " is named twice");
    for (const Quantity q : settings.right)
        if (std::find(settings.quantities.begin(), settings.quantities.end(), q) ==
            settings.quantities.end())
            return problem("right", std::string(quantityName(q)) +
                                        " stands on the right axis but is not plotted");
    const struct
    {
        const AxisSettings* axis;
        const char* key;
    } axes[] = {{&settings.x, "axes.x"}, {&settings.y, "axes.y"}, {&settings.y2, "axes.y2"}};
    for (const auto& [axis, key] : axes) {
        // An axis without a typed range takes one from the data and has nothing to check here.
        if (!axis->range)
            continue;
        const auto [low, high] = *axis->range;
        if (!(low < high))
            return problem(std::string(key) + ".max", "the axis must end above its start");
        if (axis->scale == AxisScale::Log && !(low > 0.0))
            return problem(std::string(key) + ".min", "a log axis must start above 0");
    }
    if (settings.polar && settings.kind != PlotKind::Angular)
        return problem("polar", "only an angular plot can be polar");
    // The values the plot keeps: an angular plot's scan over the range and the curves of
    // each kept set at its one size; an efficiency plot's curves of every set.
    const double quantities = static_cast<double>(settings.quantities.size());
    // Counted in double, so that a product of large counts cannot overflow an integer before it
    // meets the limit.
    double values = 0.0;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const CurveInputs& set = *sets[i];
        if (settings.kind == PlotKind::Angular) {
            const double angles = static_cast<double>(anglesOf(set.angles, angleTexts).second);
            // The extra 1 is the size shown, which the scan adds when it is not on the grid. With
            // 200 points, 181 angles and 2 quantities the current set counts 201 * 181 * 2 = 72762
            // values, and a kept set 181 * 2 = 362.
            const double sizes = i == 0 ? static_cast<double>(set.vary.points + 1) : 1.0;
            values += sizes * angles * quantities;
        } else {
            values += static_cast<double>(set.vary.points) * quantities;
        }
        // The current set is judged alone first, so that the message names its points when they
        // are too many by themselves, and the kept sets only when it is they that pass the limit.
        if (i == 0 && values > MaxScanValues)
            return problem("vary.points", "the scan would keep " + formatNumber(values) +
                                              " values, at most 1e7: take fewer points, "
                                              "angles or quantities");
    }
    if (values > MaxScanValues)
        return problem("keep", "the plot would keep " + formatNumber(values) +
                                   " values with its kept sets, at most 1e7: keep fewer sets, "
                                   "or take fewer points, angles or quantities");
    return {};
}

} // namespace orvane::plot

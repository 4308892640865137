// The double-precision library's mie::compute over any doubles. Every call ends (libFuzzer's
// -timeout bounds it) either refused, with a named reason, a message and a cleared result, or
// accepted, with every value finite and within its physical bounds, one entry per angle in
// every list, and the same bits on the baseline path as on the fastest one.
//
// Input: a mode byte, then m, k and x as 8-byte patterns: mode 0 takes them as they are (any
// double: NaN, infinities, negatives, the smallest and the largest); mode 1 maps them into the
// accepted ranges (x up to 20000, so that a call stays short); mode 2 takes x as j pi for a
// whole j up to 1000, the sizes where sin x vanishes; mode 3 is mode 1 with m = 1, k = 0.
// Then the angle unit and the normalisation (1 byte each), the moment count (1 byte: 0 to 40,
// or one beyond the accepted range), and up to 32 angles, 8 bytes each (raw in mode 0, mapped
// into the unit's range otherwise).

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "orvane/mie/mie.h"

namespace {

using namespace orvane;

std::string described(const mie::Input& in)
{
    std::string text;
    for (const auto& [name, value] : {std::pair{"m ", in.m}, {" k ", in.k}, {" x ", in.x}}) {
        text.append(name);
        text.append(fuzz::number(value));
    }
    text.append(" moments ");
    text.append(std::to_string(in.momentCount));
    text.append(" angles");
    for (const double angle : in.angles) {
        text.push_back(' ');
        text.append(fuzz::number(angle));
    }
    return text;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool sameBits(const std::vector<std::complex<double>>& a,
              const std::vector<std::complex<double>>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
}

bool sameBits(const mie::Result& a, const mie::Result& b)
{
    const double as[] = {a.qExt, a.qSca, a.qAbs, a.qBack, a.qPr, a.g, a.albedo, a.phaseIntegral};
    const double bs[] = {b.qExt, b.qSca, b.qAbs, b.qBack, b.qPr, b.g, b.albedo, b.phaseIntegral};
    return std::memcmp(as, bs, sizeof as) == 0 && a.termCount == b.termCount &&
           sameBits(a.cosines, b.cosines) && sameBits(a.s1, b.s1) && sameBits(a.s2, b.s2) &&
           sameBits(a.s11, b.s11) && sameBits(a.s12, b.s12) && sameBits(a.s33, b.s33) &&
           sameBits(a.s34, b.s34) && sameBits(a.polarization, b.polarization) &&
           sameBits(a.phase, b.phase) && sameBits(a.moments, b.moments);
}

bool allFinite(const std::vector<double>& values)
{
    for (const double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InputReader input(data, size);
    const int mode = input.byte() % 4;
    mie::Input in;
    if (mode == 0) {
        in.m = input.rawDouble();
        in.k = input.rawDouble();
        in.x = input.rawDouble();
    } else {
        in.m = input.logUniform(1e-3, 1e3);
        in.k = input.byte() % 4 == 0 ? 0.0 : input.logUniform(1e-9, 1e3);
        in.x = mode == 2 ? (1 + input.u32() % 1000) * std::numbers::pi
                         : input.logUniform(mie::MinSizeParameter, 2e4);
        if (mode == 3) {
            in.m = 1.0;
            in.k = 0.0;
        }
    }
    in.angleUnit = input.byte() % 2 == 0 ? mie::AngleUnit::Degrees : mie::AngleUnit::Cosine;
    const auto normalizations = mie::allPhaseNormalizations();
    in.normalization = normalizations[input.byte() % normalizations.size()];
    const int moments = input.byte();
    in.momentCount = moments <= 40 ? moments : moments % 2 == 0 ? -1 : mie::MaxMomentCount + 1;
    std::vector<double> angles;
    const double lowest = in.angleUnit == mie::AngleUnit::Degrees ? 0.0 : -1.0;
    const double highest = in.angleUnit == mie::AngleUnit::Degrees ? 180.0 : 1.0;
    while (input.remaining() >= 8 && angles.size() < 32) {
        const double raw = input.rawDouble();
        if (mode == 0)
            angles.push_back(raw);
        else
            angles.push_back(std::isfinite(raw)
                                 ? lowest + (highest - lowest) * std::fmod(std::fabs(raw), 1.0)
                                 : highest);
    }
    in.angles = angles;
    const std::string shown = described(in);

    static mie::Workspace best;
    static mie::Workspace baseline = [] {
        mie::Workspace w;
        w.setSimdPath(mie::SimdPath::Baseline);
        return w;
    }();
    mie::Result result;
    const mie::Status status = mie::compute(in, best, result);
    if (!status.ok()) {
        ORVANE_FUZZ_CHECK(!status.name().empty() && !status.message().empty(),
                          shown + ": a refusal without a reason");
        ORVANE_FUZZ_CHECK(
            result.qExt == 0 && result.qSca == 0 && result.qAbs == 0 && result.qBack == 0 &&
                result.g == 0 && result.termCount == 0 && result.cosines.empty() &&
                result.s1.empty() && result.phase.empty() && result.moments.empty(),
            shown + ": a refused call left values (" + std::string(status.name()) + ")");
        return 0;
    }
    const std::size_t count = angles.size();
    const double scalars[] = {result.qExt, result.qSca, result.qAbs,   result.qBack,
                              result.qPr,  result.g,    result.albedo, result.phaseIntegral};
    for (const double v : scalars)
        ORVANE_FUZZ_CHECK(std::isfinite(v), shown + ": a scalar is not finite");
    ORVANE_FUZZ_CHECK(result.qSca >= 0 && result.qBack >= 0 && result.termCount > 0,
                      shown + ": a negative efficiency");
    ORVANE_FUZZ_CHECK(std::fabs(result.g) <= 1 + 1e-9, shown + ": |g| above 1");
    ORVANE_FUZZ_CHECK(result.albedo >= 0 && result.albedo <= 1 + 1e-9,
                      shown + ": an albedo outside [0, 1]");
    if (in.k == 0.0)
        ORVANE_FUZZ_CHECK(result.qAbs == 0.0 && result.albedo == 1.0,
                          shown + ": absorption without k");
    ORVANE_FUZZ_CHECK(result.cosines.size() == count && result.s1.size() == count &&
                          result.s2.size() == count && result.s11.size() == count &&
                          result.s12.size() == count && result.s33.size() == count &&
                          result.s34.size() == count && result.polarization.size() == count &&
                          result.phase.size() == count,
                      shown + ": a list of the wrong length");
    ORVANE_FUZZ_CHECK(allFinite(result.s11) && allFinite(result.s12) && allFinite(result.s33) &&
                          allFinite(result.s34) && allFinite(result.polarization) &&
                          allFinite(result.phase) && allFinite(result.moments),
                      shown + ": a per-angle value is not finite");
    for (std::size_t i = 0; i < count; ++i) {
        ORVANE_FUZZ_CHECK(
            std::isfinite(result.s1[i].real()) && std::isfinite(result.s1[i].imag()) &&
                std::isfinite(result.s2[i].real()) && std::isfinite(result.s2[i].imag()),
            shown + ": an amplitude is not finite");
        ORVANE_FUZZ_CHECK(std::fabs(result.cosines[i]) <= 1.0, shown + ": a cosine beyond 1");
        ORVANE_FUZZ_CHECK(result.s11[i] >= 0 && result.phase[i] >= 0 &&
                              std::fabs(result.polarization[i]) <= 1 + 1e-9,
                          shown + ": an intensity below 0 or a polarisation beyond 1");
    }
    ORVANE_FUZZ_CHECK(result.moments.size() == static_cast<std::size_t>(in.momentCount),
                      shown + ": the wrong number of moments");
    if (in.momentCount > 0)
        ORVANE_FUZZ_CHECK(std::fabs(result.moments[0] - 1.0) <= 1e-9,
                          shown + ": moment 0 is " + fuzz::number(result.moments[0]));

    mie::Result again;
    ORVANE_FUZZ_CHECK(mie::compute(in, baseline, again).ok(), shown + ": refused on the baseline");
    ORVANE_FUZZ_CHECK(sameBits(result, again), shown + ": the baseline path differs");
    return 0;
}

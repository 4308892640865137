// The engine over everything the data-entry dialogs admit: x from 0.01 to 400, m above 0 and
// k from 0, both up to the largest single, and any angle count from 0 to 181. Each call ends
// (libFuzzer's -timeout bounds it) with engineError 0 and finite, physically possible results,
// or engineError 1 with every output as it was. Both instruction-set paths give the same bits.
//
// Input: the bit patterns of m, k and x (4 bytes each, mapped into their ranges), the angle
// count (1 byte).

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/angle_grid.h"
#include "engine/mie_engine.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace orvane;

// Bit patterns of positive singles are ordered like the values, so a range of patterns is a
// range of values, spread evenly over the exponents.
constexpr std::uint32_t SmallestX = std::bit_cast<std::uint32_t>(0.01f);
constexpr std::uint32_t LargestX = std::bit_cast<std::uint32_t>(400.0f);
constexpr std::uint32_t LargestFinite = std::bit_cast<std::uint32_t>(3.40282347e38f);

// What a call may write, filled with a pattern no result can take (a NaN with a payload).
struct Outputs
{
    float qExt;
    float qSca;
    float qBak;
    float qAbs;
    AngleArray phaseFunction;
    std::int16_t engineError;

    static Outputs marked()
    {
        Outputs o;
        const float mark = std::bit_cast<float>(std::uint32_t{0x7FC0BEEF});
        o.qExt = o.qSca = o.qBak = o.qAbs = mark;
        for (std::size_t j = 1; j <= AngleArray::size(); ++j)
            o.phaseFunction[j] = mark;
        o.engineError = -7;
        return o;
    }
};

bool sameBits(const Outputs& a, const Outputs& b)
{
    return std::memcmp(&a.qExt, &b.qExt, sizeof(float) * 4) == 0 &&
           std::memcmp(a.phaseFunction.data(), b.phaseFunction.data(), sizeof(float) * 181) == 0 &&
           a.engineError == b.engineError;
}

Outputs call(MieEngine& engine, float m, float k, float x, const AngleArray& angleCosine,
             std::int16_t angleCount)
{
    Outputs out = Outputs::marked();
    engine.mieg8p(m, k, x, out.qExt, out.qSca, out.qBak, out.qAbs, out.phaseFunction, angleCosine,
                  angleCount, out.engineError);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InputReader input(data, size);
    const float m = std::bit_cast<float>(input.inRange(1, LargestFinite));
    const float k = std::bit_cast<float>(input.inRange(0, LargestFinite));
    const float x = std::bit_cast<float>(input.inRange(SmallestX, LargestX));
    const auto angleCount = static_cast<std::int16_t>(input.byte() % 182);
    char described[160];
    std::snprintf(described, sizeof described, "m %.9g k %.9g x %.9g angles %d", m, k, x,
                  angleCount);
    const std::string shown = described;

    AngleArray angleDegrees{};
    AngleArray angleCosine{};
    AngleArray cleared{};
    float angleStep = 0;
    buildAngleGrid(angleCount, degToRad(), angleStep, angleDegrees, angleCosine, cleared);
    const AngleArray cosinesBefore = angleCosine;

    static MieEngine engine;
    engine.setSimdPath(SimdPath::Baseline);
    const Outputs before = Outputs::marked();
    const Outputs out = call(engine, m, k, x, angleCosine, angleCount);
    ORVANE_FUZZ_CHECK(angleCosine == cosinesBefore, shown + ": the cosines changed");

    if (out.engineError == 1) {
        Outputs untouched = before;
        untouched.engineError = 1;
        ORVANE_FUZZ_CHECK(sameBits(out, untouched), shown + ": a failed call wrote outputs");
    } else {
        ORVANE_FUZZ_CHECK(out.engineError == 0,
                          shown + ": engineError " + std::to_string(out.engineError));
        ORVANE_FUZZ_CHECK(std::isfinite(out.qExt) && std::isfinite(out.qSca) &&
                              std::isfinite(out.qBak) && std::isfinite(out.qAbs),
                          shown + ": not finite");
        ORVANE_FUZZ_CHECK(out.qSca >= 0 && out.qBak >= 0, shown + ": negative efficiency");
        // A passive sphere (k >= 0) absorbs nothing negative, and |a_n|, |b_n| <= 1 bound
        // each order's share of extinction: Qext <= (4 / x^2) (N + 1)^2 after N orders.
        // Qabs is formed from Re(a_n + b_n) - |a_n|^2 - |b_n|^2, each known to a rounding of
        // the single |a_n|, so for a sphere that hardly absorbs it is rounding noise of about
        // eps |a_n| w / x^2 per order, with |a_n| <= (Qsca x^2 / 2)^(1/2): allowed as such.
        const double n = engine.lastOrder() == 0 ? 1 : engine.lastOrder();
        const double scale = std::fabs(out.qExt) + out.qSca + std::fabs(out.qAbs);
        const double noise = 8 * 6e-8 * std::sqrt(out.qSca) * std::pow(n + 1, 1.5) * 2 / x;
        ORVANE_FUZZ_CHECK(out.qAbs >= -1e-3 * scale - noise,
                          shown + ": negative absorption " + fuzz::number(out.qAbs));
        ORVANE_FUZZ_CHECK(std::fabs(out.qExt - out.qSca - out.qAbs) <= 1e-2 * scale,
                          shown + ": Qext " + fuzz::number(out.qExt) + " is not Qsca " +
                              fuzz::number(out.qSca) + " + Qabs " + fuzz::number(out.qAbs));
        ORVANE_FUZZ_CHECK(out.qExt <=
                              4.0 * (n + 1) * (n + 1) / (double(x) * x) * (1 + 1e-3) + 1e-30,
                          shown + ": Qext " + fuzz::number(out.qExt) + " beyond the bound");
        for (int j = 1; j <= 181; ++j) {
            const float value = out.phaseFunction[static_cast<std::size_t>(j)];
            if (j <= angleCount)
                ORVANE_FUZZ_CHECK(std::isfinite(value) && value >= 0,
                                  shown + ": intensity " + fuzz::number(value) + " at angle " +
                                      std::to_string(j));
            else
                ORVANE_FUZZ_CHECK(std::bit_cast<std::uint32_t>(value) == 0x7FC0BEEFu,
                                  shown + ": wrote past the angle count at " + std::to_string(j));
        }
    }

    // Every instruction-set path gives the same bits.
    if (engine.setSimdPath(SimdPath::Avx2)) {
        const Outputs wide = call(engine, m, k, x, angleCosine, angleCount);
        ORVANE_FUZZ_CHECK(sameBits(out, wide), shown + ": the AVX2 path differs");
    }
    return 0;
}

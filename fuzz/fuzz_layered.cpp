// Layered spheres (mie::computeLayered) over any layers. Every call ends either refused, with a
// named reason, a message and a cleared result, or accepted, with every value finite and within
// its physical bounds (Qext > 0, Qsca and S11 >= 0, Qabs above -1e-6 Qext, |g| <= 1), and one
// layer gives the homogeneous call's bits.
//
// Input: a mode byte; then the layer count (1 byte: 1 to 8, or 0 or one beyond the most); then
// per layer m, k and x: mode 0 as raw 8-byte patterns (any double), otherwise m and k mapped
// into [1e-3, 1e3] (k 0 for a quarter) and the sizes as increasing fractions of an outer x up
// to 2000 (mode 2: the outer x a multiple of pi; mode 3: thin shells, each layer within 1e-3 of
// the next). Then up to 8 angles in degrees.

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "orvane/mie/layered.h"
#include "orvane/mie/mie.h"

namespace {

using namespace orvane;

std::string described(const std::vector<mie::Layer>& layers)
{
    std::string text;
    for (const mie::Layer& layer : layers) {
        text.push_back('(');
        text.append(fuzz::number(layer.m));
        text.push_back(' ');
        text.append(fuzz::number(layer.k));
        text.push_back(' ');
        text.append(fuzz::number(layer.x));
        text.append(") ");
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InputReader input(data, size);
    const int mode = input.byte() % 4;
    const int countByte = input.byte() % 10;
    const int count = countByte == 9 ? mie::MaxLayerCount + 1 : countByte;
    std::vector<mie::Layer> layers(static_cast<std::size_t>(count));
    const double outer =
        mode == 2 ? (1 + input.u32() % 600) * std::numbers::pi : input.logUniform(1e-6, 2000.0);
    for (std::size_t l = 0; l < layers.size(); ++l) {
        mie::Layer& layer = layers[l];
        if (mode == 0) {
            layer.m = input.rawDouble();
            layer.k = input.rawDouble();
            layer.x = input.rawDouble();
            continue;
        }
        layer.m = input.logUniform(1e-3, 1e3);
        layer.k = input.byte() % 4 == 0 ? 0.0 : input.logUniform(1e-9, 1e3);
        const double step = mode == 3 ? 1e-3 : 1.0;
        const double fraction = 1.0 - step * static_cast<double>(layers.size() - 1 - l) /
                                          static_cast<double>(layers.size());
        layer.x = outer * fraction;
    }
    std::vector<double> angles;
    while (input.remaining() >= 4 && angles.size() < 8)
        angles.push_back(180.0 * (input.u32() / 4294967295.0));

    mie::LayeredInput in;
    in.layers = layers;
    in.angles = angles;
    mie::Result result;
    const mie::Status status = mie::computeLayered(in, result);
    const std::string what = described(layers);
    if (!status.ok()) {
        ORVANE_FUZZ_CHECK(!status.message().empty() && !status.name().empty(), what);
        ORVANE_FUZZ_CHECK(result.qExt == 0.0 && result.s1.empty(), what);
        return 0;
    }
    for (const double value :
         {result.qExt, result.qSca, result.qAbs, result.qBack, result.qPr, result.g, result.albedo})
        ORVANE_FUZZ_CHECK(std::isfinite(value), what);
    ORVANE_FUZZ_CHECK(result.qExt > 0.0 && result.qSca >= 0.0 && result.qBack >= 0.0, what);
    ORVANE_FUZZ_CHECK(result.qAbs >= -1e-6 * result.qExt,
                      what + " qabs " + fuzz::number(result.qAbs));
    ORVANE_FUZZ_CHECK(std::abs(result.g) <= 1.0 + 1e-9, what + " g " + fuzz::number(result.g));
    ORVANE_FUZZ_CHECK(result.s11.size() == angles.size(), what);
    for (const double s11 : result.s11)
        ORVANE_FUZZ_CHECK(std::isfinite(s11) && s11 >= 0.0, what);
    if (layers.size() == 1) {
        mie::Input single;
        single.m = layers[0].m;
        single.k = layers[0].k;
        single.x = layers[0].x;
        single.angles = angles;
        mie::Result homogeneous;
        ORVANE_FUZZ_CHECK(mie::compute(single, homogeneous).ok(), what);
        ORVANE_FUZZ_CHECK(homogeneous.qExt == result.qExt && homogeneous.s11 == result.s11, what);
    }
    return 0;
}

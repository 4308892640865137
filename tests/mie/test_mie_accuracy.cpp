// The library against reference values computed in arbitrary precision by
// scripts/mie_reference.py (tests/data/mie_reference.csv), on every instruction-set path: the
// hand-picked spheres, sizes at and next to multiples of pi, and a seeded sweep over the whole
// range of x. Each value must hold to a fixed relative tolerance, or within ten times its
// spread (how far the reference moves when an input moves by one unit in its last place),
// whichever is larger: no closer agreement has a meaning for the inputs as doubles. The spheres
// within a few units in the last place of the medium's index check Qpr, the albedo, the phase
// function, the polarisation and the moments too, against values the reference gives for them
// (its S11 and Qsca may lie far below the smallest double).

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "orvane/mie/mie.h"

#include <gtest/gtest.h>

namespace orvane::mie {
namespace {

struct ReferenceAngle
{
    double degrees;
    std::complex<double> s1, s2; // Bohren and Huffman's convention (index m + ik)
    double s11, s12, s33, s34;
    // The spreads: of S1 and S2 as the modulus of the change.
    double s1Spread = 0.0, s2Spread = 0.0, s11Spread = 0.0, s12Spread = 0.0, s33Spread = 0.0,
           s34Spread = 0.0;
    // Near m = 1: the phase function normalised to 1 and the polarisation, when hasMore.
    bool hasMore = false;
    double phase = 0.0, polarization = 0.0;
};

struct ReferenceSphere
{
    double m, k, x;
    double qExt, qSca, qAbs, qBack, g;
    std::vector<ReferenceAngle> angles;
    double qExtSpread = 0.0, qScaSpread = 0.0, qAbsSpread = 0.0, qBackSpread = 0.0, gSpread = 0.0;
    // Near m = 1: Qpr, the albedo and the moments chi_1 .. chi_4 (all 0 above x = 100), when
    // hasMore.
    bool hasMore = false;
    double qPr = 0.0, albedo = 0.0;
    double moments[4] = {};
};

std::vector<double> numbersOf(const std::string& line)
{
    std::vector<double> values;
    std::stringstream stream(line);
    std::string field;
    std::getline(stream, field, ','); // the kind
    // strtod, not stod: a value below the smallest double reads as the nearest double (0 or
    // subnormal), where stod would throw.
    while (std::getline(stream, field, ','))
        values.push_back(std::strtod(field.c_str(), nullptr));
    return values;
}

std::vector<ReferenceSphere> readReference()
{
    std::ifstream file(ORVANE_TEST_DATA_DIR "/mie_reference.csv");
    std::vector<ReferenceSphere> spheres;
    std::string line;
    while (std::getline(file, line)) {
        const std::vector<double> v = numbersOf(line);
        if (line.starts_with("sphere,")) {
            spheres.push_back({v[0], v[1], v[2], v[4], v[5], v[6], v[7], v[8], {}});
        } else if (line.starts_with("sphere-spread,") && !spheres.empty()) {
            ReferenceSphere& s = spheres.back();
            s.qExtSpread = v[4];
            s.qScaSpread = v[5];
            s.qAbsSpread = v[6];
            s.qBackSpread = v[7];
            s.gSpread = v[8];
        } else if (line.starts_with("angle,") && !spheres.empty()) {
            spheres.back().angles.push_back(
                {v[3], {v[4], v[5]}, {v[6], v[7]}, v[8], v[9], v[10], v[11]});
        } else if (line.starts_with("angle-spread,") && !spheres.empty() &&
                   !spheres.back().angles.empty()) {
            ReferenceAngle& a = spheres.back().angles.back();
            a.s1Spread = v[4];
            a.s2Spread = v[5];
            a.s11Spread = v[6];
            a.s12Spread = v[7];
            a.s33Spread = v[8];
            a.s34Spread = v[9];
        } else if (line.starts_with("sphere-more,") && !spheres.empty()) {
            ReferenceSphere& s = spheres.back();
            s.hasMore = true;
            s.qPr = v[3];
            s.albedo = v[4];
            std::copy(v.begin() + 5, v.begin() + 9, s.moments);
        } else if (line.starts_with("angle-more,") && !spheres.empty()) {
            for (ReferenceAngle& a : spheres.back().angles)
                if (a.degrees == v[3]) {
                    a.hasMore = true;
                    a.phase = v[4];
                    a.polarization = v[5];
                }
        }
    }
    return spheres;
}

const std::vector<ReferenceSphere>& reference()
{
    static const std::vector<ReferenceSphere> spheres = readReference();
    return spheres;
}

std::string nameOf(const ReferenceSphere& sphere)
{
    std::ostringstream name;
    // 17 significant digits tell any two doubles apart, so a failure names exactly the sphere that
    // was run.
    name.precision(17);
    name << "m=" << sphere.m << " k=" << sphere.k << " x=" << sphere.x;
    return name.str();
}

// Below the smallest normal double a value holds only the absolute spacing of the subnormal
// ones, a few units of which its last rounding may take.
constexpr double SubnormalFloor = 8.0 * std::numeric_limits<double>::denorm_min();

// |actual - expected| within tolerance * scale or ten times the spread, whichever is larger.
void expectWithin(double error, double tolerance, double scale, double spread, const char* what)
{
    EXPECT_LE(error, std::max({tolerance * scale, 10.0 * spread, SubnormalFloor}))
        << what << ": off by " << error << ", scale " << scale << ", spread " << spread;
}

void expectClose(double actual, double expected, double tolerance, double spread, const char* what)
{
    expectWithin(std::abs(actual - expected), tolerance, std::abs(expected), spread, what);
}

class Accuracy : public ::testing::TestWithParam<SimdPath>
{};

TEST_P(Accuracy, EveryReferenceSphere)
{
    if (!simdPathAvailable(GetParam()))
        GTEST_SKIP() << "this CPU lacks the path";
    ASSERT_GE(reference().size(), 400u);
    Workspace workspace;
    workspace.setSimdPath(GetParam());
    Result result;
    for (const ReferenceSphere& sphere : reference()) {
        SCOPED_TRACE(nameOf(sphere));
        std::vector<double> angles;
        for (const ReferenceAngle& angle : sphere.angles)
            angles.push_back(angle.degrees);
        Input input;
        input.m = sphere.m;
        input.k = sphere.k;
        input.x = sphere.x;
        input.angles = angles;
        input.momentCount = sphere.hasMore ? 5 : 0;
        const Status status = compute(input, workspace, result);
        ASSERT_TRUE(status.ok()) << status.message();
        // Twelve significant digits in Qext, Qsca and g, ten in Qback and every angular value.
        expectClose(result.qExt, sphere.qExt, 1e-12, sphere.qExtSpread, "qext");
        expectClose(result.qSca, sphere.qSca, 1e-12, sphere.qScaSpread, "qsca");
        expectClose(result.g, sphere.g, 1e-12, sphere.gSpread, "g");
        expectClose(result.qBack, sphere.qBack, 1e-10, sphere.qBackSpread, "qback");
        // Qabs to twelve digits of itself, however weak the absorption, down to where the
        // reference's Qext - Qsca (at 45 digits) runs out of digits: 1e-30 of Qext.
        expectWithin(std::abs(result.qAbs - sphere.qAbs), 1e-12,
                     std::max(std::abs(sphere.qAbs), 1e-30 * sphere.qExt), sphere.qAbsSpread,
                     "qabs");
        if (sphere.k == 0.0) {
            EXPECT_EQ(result.qAbs, 0.0);
        }
        if (sphere.hasMore) {
            const double qPrSpread =
                sphere.qExtSpread + sphere.qScaSpread + sphere.qSca * sphere.gSpread;
            expectClose(result.qPr, sphere.qPr, 1e-12, qPrSpread, "qpr");
            const double albedoSpread =
                sphere.qExt > 0.0
                    ? (sphere.qScaSpread + sphere.albedo * sphere.qExtSpread) / sphere.qExt
                    : 0.0;
            expectClose(result.albedo, sphere.albedo, 1e-12, albedoSpread, "albedo");
            ASSERT_EQ(result.moments.size(), 5u);
            EXPECT_EQ(result.moments[0], 1.0);
            // Bounded by chi_0 = 1; the reference has them up to x = 100.
            if (sphere.x <= 100.0)
                for (std::size_t l = 1; l < 5; ++l)
                    expectWithin(std::abs(result.moments[l] - sphere.moments[l - 1]), 1e-12, 1.0,
                                 l == 1 ? sphere.gSpread : 0.0, "moment");
        }
        ASSERT_EQ(result.s1.size(), sphere.angles.size());
        for (std::size_t i = 0; i < sphere.angles.size(); ++i) {
            const ReferenceAngle& expected = sphere.angles[i];
            SCOPED_TRACE(expected.degrees);
            // sqrt(S11), from S1 and S2, which keep their digits where S11 underflows.
            const double size =
                std::hypot(std::abs(expected.s1), std::abs(expected.s2)) / std::sqrt(2.0);
            // The library gives S1 and S2 for the index m - ik: the conjugates.
            expectWithin(std::abs(std::conj(result.s1[i]) - expected.s1), 1e-10, size,
                         expected.s1Spread, "s1");
            expectWithin(std::abs(std::conj(result.s2[i]) - expected.s2), 1e-10, size,
                         expected.s2Spread, "s2");
            expectClose(result.s11[i], expected.s11, 1e-10, expected.s11Spread, "s11");
            // S12, S33 and S34 are bounded by S11 and pass through 0: ten digits of S11.
            expectWithin(std::abs(result.s12[i] - expected.s12), 1e-10, expected.s11,
                         expected.s12Spread, "s12");
            expectWithin(std::abs(result.s33[i] - expected.s33), 1e-10, expected.s11,
                         expected.s33Spread, "s33");
            // The reference's S34 is Bohren and Huffman's; the library's has the other sign.
            expectWithin(std::abs(result.s34[i] + expected.s34), 1e-10, expected.s11,
                         expected.s34Spread, "s34");
            if (!expected.hasMore) {
                const double polarizationSpread =
                    (expected.s12Spread +
                     std::abs(expected.s12 / expected.s11) * expected.s11Spread) /
                    expected.s11;
                expectWithin(std::abs(result.polarization[i] + expected.s12 / expected.s11), 1e-10,
                             1.0, polarizationSpread, "polarization");
                continue;
            }
            // Near m = 1, from values the reference forms where S11 may underflow; their spreads
            // relative to S11 and Qsca where those are doubles above 0.
            const bool normal = expected.s11 > 0.0 && sphere.qSca > 0.0;
            const double relativeSpread =
                normal ? expected.s11Spread / expected.s11 + sphere.qScaSpread / sphere.qSca : 0.0;
            expectWithin(std::abs(result.polarization[i] - expected.polarization), 1e-10, 1.0,
                         normal ? (expected.s12Spread + expected.s11Spread) / expected.s11 : 0.0,
                         "polarization");
            expectClose(result.phase[i], expected.phase, 1e-10, expected.phase * relativeSpread,
                        "phase");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, Accuracy,
                         ::testing::Values(SimdPath::Baseline, SimdPath::Avx2, SimdPath::Avx512),
                         [](const auto& paramInfo) {
                             return std::string(paramInfo.param == SimdPath::Baseline ? "Baseline"
                                                : paramInfo.param == SimdPath::Avx2   ? "Avx2"
                                                                                      : "Avx512");
                         });

} // namespace
} // namespace orvane::mie

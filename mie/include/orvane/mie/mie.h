#pragma once

// The extended-results Mie library: scattering of a plane wave by one homogeneous sphere in
// double precision, for any size parameter from 1e-8 to 1e6 and any list of angles.
//
// A call is independent of every other call (no state is kept between calls) and may run on
// many threads at once, each with its own Workspace. A call allocates nothing once its
// Workspace and Result have grown to the largest sphere and angle list seen.
//
// Accuracy, checked against an arbitrary-precision reference computed at the very doubles
// given (hand-picked spheres, sizes at and next to multiples of pi, a seeded sweep of x from
// 1e-8 to 4e5, and spheres within a few units in the last place of m = 1 with k from 1e-300):
// Qext, Qsca, Qabs and g to 1e-12 relative, Qback and every angular value (S1 and S2 as
// complex numbers, S11, and S12, S33, S34 and the polarisation against S11) to 1e-10
// relative, or within ten times what a change of one unit in the last place of m, k, x or the
// angle's cosine moves them, whichever is larger: no result can be told more closely from
// inputs given as doubles. That bound is what matters for a weak backward amplitude of a large
// sphere, or for a sphere within 1e-4 of the medium's index. Within 1e-10 of m = 1 the contrast
// m - 1 + ik is held to its own digits (m - 1 is exact): there the bound is that of k and x
// alone, and Qpr, the albedo, the phase function and the moments hold as well, however far
// below the smallest double Qsca and S11 fall (m = 1, k = 1e-300: Qsca 0, g and the phase
// function those of the m -> 1 limit); but at angles near 180 degrees (not at 180 itself) a
// backward amplitude of a large sphere far weaker than the forward one holds to about 2e-17
// of the forward amplitude, and so needs the allowance for m (m = 1, x = 1e4: 2e-9 of itself
// at 179.9 degrees).
//
// Conventions: the relative refractive index is m - ik with m > 0 and k >= 0 (k is the
// absorption); the size parameter is x = 2 pi r n_medium / lambda. The amplitude functions S1
// and S2 are those of the same time convention as the index m - ik (exp(+i omega t)): they are
// the complex conjugates of Bohren and Huffman's, whose index is m + ik. Re S(0) > 0 in both.
// The Mueller elements, from the S1 and S2 given here:
//   S11 = (|S1|^2 + |S2|^2) / 2        S12 = (|S2|^2 - |S1|^2) / 2
//   S33 = Re(S2 conj S1)               S34 = Im(S2 conj S1)
// S11, S12 and S33 are Bohren and Huffman's; S34 is the negative of theirs, as the conjugate
// amplitudes make it. S11 integrates over the sphere to pi x^2 Qsca.
//
// A sphere of the medium's own index (m = 1, k = 0) scatters nothing: every efficiency, S1, S2
// and every Mueller element is exactly 0 (the albedo 1). What keeps a meaning, the shape of the
// light it would scatter, is given as its limit for m -> 1 (the Rayleigh-Gans one): the phase
// function (normalised to 1, the albedo or 4 pi; 0 for the normalisations that scale with
// Qsca or Qext), the polarisation, g and the moments. Nothing is ever NaN.

#include <complex>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// The library hides its internal symbols; what this header declares is its interface.
#pragma GCC visibility push(default)
namespace orvane::mie {

// The size parameters accepted; the series runs to about x + 4 x^(1/3) terms.
inline constexpr double MinSizeParameter = 1.0e-8;
inline constexpr double MaxSizeParameter = 1.0e6;
// The values of |m - ik| accepted.
inline constexpr double MinRefractiveIndex = 1.0e-3;
inline constexpr double MaxRefractiveIndex = 1.0e6;
// The largest number of Legendre moments a call computes.
inline constexpr int MaxMomentCount = 100000;

// How the angles of an Input are given.
enum class AngleUnit
{
    Degrees, // scattering angles in degrees, each in [0, 180]
    Cosine,  // cosines of the scattering angles, each in [-1, 1]
};

// The normalisation of the phase function: what it integrates to over the whole sphere
// (4 pi steradians), with S11 = (|S1|^2 + |S2|^2) / 2 the unnormalised intensity. The names
// that the other common Mie codes give their normalisations mean the same here.
//   name               phase          integral over the sphere
//   "one"              One            1 (the classic tables' normalisation)
//   "albedo"           Albedo         Qsca / Qext (the single-scattering albedo)
//   "4pi"              FourPi         4 pi
//   "qsca"             QSca           Qsca
//   "qext"             QExt           Qext
//   "bohren-huffman"   BohrenHuffman  pi x^2 Qsca (S11 itself, unnormalised)
//   "wiscombe"         Wiscombe       pi x^2 Qsca (S1 and S2 unnormalised, as Wiscombe's)
//   "bohren"           Bohren         4 pi x^2 Qsca
//   "pi-x2-qext"       PiX2QExt       pi x^2 Qext (S11 scaled by Qext / Qsca)
// Before version 0.21 "wiscombe" meant pi x^2 Qext, which is "pi-x2-qext" now.
enum class PhaseNormalization
{
    One,
    Albedo,
    FourPi,
    QSca,
    QExt,
    BohrenHuffman,
    Wiscombe,
    Bohren,
    PiX2QExt,
};

// What a normalisation integrates to, as in the table above: QSca -> "Qsca",
// Bohren -> "4 pi x^2 Qsca".
std::string_view phaseNormalizationIntegral(PhaseNormalization normalization) noexcept;
// The name of a normalisation as in the table above: FourPi -> "4pi".
std::string_view phaseNormalizationName(PhaseNormalization normalization) noexcept;
// The normalisation of a name in the table above, exact and lower case; nullopt otherwise.
std::optional<PhaseNormalization> parsePhaseNormalization(std::string_view name) noexcept;
// Every normalisation, in the order of the table above.
std::span<const PhaseNormalization> allPhaseNormalizations() noexcept;

// Why a call was refused. A refused call leaves a cleared Result (zeros, empty lists).
enum class ErrorCode
{
    Ok,
    NotFinite,             // m, k or x is NaN or infinite
    SizeNotPositive,       // x <= 0
    SizeTooLarge,          // x > MaxSizeParameter
    IndexNotPositive,      // m <= 0
    AbsorptionNegative,    // k < 0
    IndexTooLarge,         // |m - ik| > MaxRefractiveIndex
    AngleNotFinite,        // an angle is NaN or infinite
    AngleOutOfRange,       // an angle outside [0, 180] degrees or a cosine outside [-1, 1]
    MomentCountOutOfRange, // momentCount < 0 or > MaxMomentCount
    OutOfMemory,           // the workspace or the result could not grow
    SizeTooSmall,          // 0 < x < MinSizeParameter
    IndexTooSmall,         // |m - ik| < MinRefractiveIndex
    NoLayers,              // a layered sphere without layers
    TooManyLayers,         // a layered sphere of more than MaxLayerCount layers
    LayersOutOfOrder,      // the layers' size parameters do not increase outwards
};

// The outcome of a call: a code, a short name for it and a fixed message.
struct Status
{
    ErrorCode code = ErrorCode::Ok;

    bool ok() const noexcept { return code == ErrorCode::Ok; }
    // A short lower-case name without blanks: SizeNotPositive -> "x-not-positive".
    std::string_view name() const noexcept;
    // A one-line message: SizeNotPositive -> "the size parameter x must be above 0".
    std::string_view message() const noexcept;
};

// One sphere and what to compute for it.
struct Input
{
    double m = 1.0; // real part of the relative refractive index, > 0
    double k = 0.0; // absorption, the imaginary part of m - ik, >= 0
    double x = 1.0; // size parameter 2 pi r / lambda, in (0, MaxSizeParameter]

    // The scattering angles; empty for the efficiencies alone. The list is read during the
    // call only. Degrees above 90 are taken as the mirror images of 180 - angle, so a list
    // symmetric about 90 degrees gives exactly mirrored cosines (and costs half as much).
    std::span<const double> angles{};
    AngleUnit angleUnit = AngleUnit::Degrees;
    PhaseNormalization normalization = PhaseNormalization::One;

    // The number of Legendre moments of the phase function to compute (0 for none).
    int momentCount = 0;

    // Which per-angle lists of the Result to fill when there are angles; the others are left
    // empty (cosines are always given). Asking for less costs less.
    struct AngularQuantities
    {
        bool amplitudes = true;   // s1, s2
        bool mueller = true;      // s11, s12, s33, s34
        bool polarization = true; // polarization
        bool phase = true;        // phase
    };
    AngularQuantities quantities{};
};

// Everything computed for one sphere. The per-angle lists have one entry per input angle, in
// the input's order; they keep their capacity from call to call.
struct Result
{
    double qExt = 0.0;   // extinction efficiency
    double qSca = 0.0;   // scattering efficiency
    double qAbs = 0.0;   // absorption efficiency Qext - Qsca; exactly 0 when k = 0
    double qBack = 0.0;  // backscatter efficiency |S1(180)|^2 * 4 / x^2
    double qPr = 0.0;    // radiation-pressure efficiency Qext - g Qsca
    double g = 0.0;      // asymmetry parameter, the mean cosine of the scattering angle
    double albedo = 0.0; // single-scattering albedo Qsca / Qext
    int termCount = 0;   // terms of the series summed

    // What the normalised phase function integrates to over the sphere (1 for One, 4 pi for
    // FourPi, ...): the value a quadrature of `phase` should reproduce.
    double phaseIntegral = 0.0;

    std::vector<double> cosines;              // cosine of each scattering angle
    std::vector<std::complex<double>> s1, s2; // amplitude functions
    std::vector<double> s11, s12, s33, s34;   // Mueller elements, unnormalised
    std::vector<double> polarization;         // degree of linear polarisation -S12 / S11
    std::vector<double> phase;                // S11 in the chosen normalisation

    // Legendre moments chi_l = (1/2) integral of p(mu) P_l(mu) dmu over [-1, 1], with the
    // phase function p normalised to 4 pi over the sphere ((1/2) integral of p dmu = 1),
    // whatever the normalisation asked for: chi_0 = 1, chi_1 = g. momentCount entries.
    // chi_1 is g itself; the others hold to about 1e-15 absolute, against chi_0 = 1 (3e-15 at
    // x = 1000): a moment far below that, as the higher moments of a small sphere are, is
    // round-off of that size and not its value.
    std::vector<double> moments;

    // Clears every value and empties every list, keeping their capacity.
    void clear() noexcept;
};

// The instruction-set paths of the angular sums. Every path gives the same bits.
enum class SimdPath
{
    Baseline, // any CPU (on x86-64, SSE2)
    Avx2,     // AVX2 with FMA
    Avx512,   // AVX-512F
};

// Whether this CPU (and this build) can run path.
bool simdPathAvailable(SimdPath path) noexcept;
// The fastest path this CPU can run.
SimdPath bestSimdPath() noexcept;

namespace detail {
struct WorkspaceAccess;
}

// The scratch memory of the calls of one thread: the series coefficients and the angular
// recurrences. It grows to the largest sphere seen and is never shrunk.
class Workspace
{
public:
    Workspace();
    ~Workspace();
    Workspace(Workspace&&) noexcept;
    Workspace& operator=(Workspace&&) noexcept;
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // The instruction-set path of this workspace's calls; bestSimdPath() unless set. A path
    // this CPU cannot run falls back to the baseline.
    SimdPath simdPath() const noexcept { return m_simdPath; }
    void setSimdPath(SimdPath path) noexcept;

private:
    // What the calls keep between them; opaque to users of the library.
    struct Buffers;
    friend struct detail::WorkspaceAccess;
    std::unique_ptr<Buffers> m_buffers;
    SimdPath m_simdPath;
};

// Computes one sphere into result. Never throws; on a refused input (or when memory runs out)
// it returns the reason and leaves result cleared, never a NaN.
Status compute(const Input& input, Workspace& workspace, Result& result) noexcept;

// The same with a workspace of its own, for a single call.
Status compute(const Input& input, Result& result) noexcept;

// The factor that takes S11 to a phase function of the given integral over the sphere, from
// what S11 itself integrates to (pi x^2 Qsca for one sphere, the mean differential cross-section
// of a distribution times k^2): phaseIntegral / s11Integral, and 0 when S11 integrates to 0 or
// less, where nothing is scattered and no phase function has a meaning. Never NaN.
double phaseScaleFor(double phaseIntegral, double s11Integral) noexcept;

// The number of terms the series is summed to for size parameter x (x > 0): Wiscombe's
// criterion (Appl. Opt. 19, 1505, 1980) x + 4.05 x^(1/3) + 2 with a margin of 2 x^(1/3) + 4,
// rounded: 400 -> 451, 1e-6 -> 6.
int termCountFor(double x) noexcept;

// count angles in degrees evenly spaced from 0 to 180, both included, built so that the
// upper half mirrors the lower half exactly: 5 -> {0, 45, 90, 135, 180}; 1 -> {0}; 0 -> {}.
std::vector<double> evenAngleGrid(int count);

} // namespace orvane::mie
#pragma GCC visibility pop

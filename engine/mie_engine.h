#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/angle_grid.h"
#include "engine/mie_series.h"
#include "engine/simd_path.h"

namespace orvane {

// Mie scattering by one homogeneous sphere of size parameter x = 2 pi r / lambda and
// refractive index m - ik.
//
// For x <= 0.01 the dipole (small-sphere) expressions are used. Above, the Mie series is
// summed order by order until both the order's contribution |a_n|^2 + |b_n|^2 and the
// relative change of the backscatter sum's squared magnitude fall below the tolerance
// (never before order 3). The logarithmic derivatives A_n = psi_n'(mx)/psi_n(mx) come in
// batches of up to 400 orders: Lentz's continued fraction (Appl. Opt. 15, 668, 1976) gives
// the top order of a batch and the downward recurrence the rest, so the store has a fixed
// size however many orders the series needs (when the series is expected to run past a
// batch, the batch above is filled with it, which changes no value). psi_n and chi_n of the
// real argument come from upward recurrences.
//
// Every value the engine keeps is a single (held widened in a double where the formulas read
// it in double); each formula is evaluated in double and rounded to single when assigned.
// double is used rather than long double because it is the same format on every compiler and
// processor, so the results are the same bits everywhere. The series runs on the widest
// instruction set the processor has, with the same operations in the same order on each, so
// the path changes no bit either.
//
// The object keeps the convergence tolerance between calls and owns the fixed working
// storage of a call; a call allocates nothing.
class MieEngine
{
public:
    // Most orders a series may run: orders are 16-bit. Converging spheres need far fewer;
    // the continued fraction gives up above 20000 in any case.
    static constexpr int MaxOrders = series::MaxOrders;
    // Slots of the log-derivative store, the longest batch.
    static constexpr int StoreSize = series::StoreSize;

    MieEngine();

    // Computes the efficiencies of one sphere and, for angleCount > 0, the unnormalised
    // intensities (|S1|^2 + |S2|^2) / 2 at the cosines angleCosine[1..angleCount].
    //   refIndexReal  m > 0, real part of the refractive index            (in)
    //   refIndexImag  k >= 0, magnitude of its imaginary part             (in)
    //   sizeParam     x > 0                                               (in)
    //   qExt, qSca, qBak, qAbs  extinction, scattering, backscatter and absorption
    //                 efficiencies                                        (out)
    //   phaseFunction entries 1..angleCount                               (out)
    //   angleCosine   entries 1..angleCount, as buildAngleGrid makes them (in)
    //   angleCount    0..181; 0 means no angular work (in; outside 0..181 it acts as the
    //                 nearest of 0 and 181)
    //   engineError   0 after success, 1 after a failure                  (out)
    // On failure nothing but engineError is written. A call fails when the continued
    // fraction does not converge by sigma = 20000, when the series does not end by MaxOrders,
    // when a sum or a result is not finite (overflow for extreme m, k or x), and when x, m or
    // k is outside its range or not a number.
    void mieg8p(const float& refIndexReal, const float& refIndexImag, const float& sizeParam,
                float& qExt, float& qSca, float& qBak, float& qAbs, AngleArray& phaseFunction,
                const AngleArray& angleCosine, const std::int16_t& angleCount,
                std::int16_t& engineError);

    // The tolerance of the convergence tests, kept between calls: 0 before the first call.
    // On entry every call leaves a value strictly between 1.0E-6 and 1.0E-3 as it is and
    // turns any other value into 1.0E-6.
    float convergenceTolerance() const { return m_tolerance; }
    void setConvergenceTolerance(float tolerance) { m_tolerance = tolerance; }

    // Diagnostics of the last call: the order at which the series ended (the order reached
    // when it failed; 0 when the call ran no series), and storeTop after each batch filled.
    int lastOrder() const { return m_lastOrder; }
    std::span<const int> lastBatchTops() const
    {
        return std::span<const int>(m_work.store.batchTops.data(),
                                    static_cast<std::size_t>(m_work.store.batchCount));
    }

    // The instruction set the series runs on; every path gives the same bits. Starts at the
    // best the processor has; choosing one it lacks changes nothing and returns false.
    bool setSimdPath(SimdPath path);

private:
    float m_tolerance = 0.0f;
    SimdPath m_simdPath;
    int m_lastOrder = 0;
    // The working storage of one call, diagnostics included.
    series::Workspace m_work;
};

} // namespace orvane

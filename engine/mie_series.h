#pragma once

#include <array>

#include "engine/angle_grid.h"
#include "engine/angular_sums.h"

namespace orvane::series {

// Most orders a series may run: orders are 16-bit. Converging spheres need far fewer; the
// continued fraction gives up above 20000 in any case.
inline constexpr int MaxOrders = 32767;
// Slots of the log-derivative store, the longest batch.
inline constexpr int StoreSize = 400;
// Orders taken together in one run of the series.
inline constexpr int RunLength = 32;

// One batch of orders: slot j (element j - 1) holds A_(top - length + j). psi and chi hold the
// real-argument functions of the orders from top - length to top (element 0 is the order
// below the batch); each is a single, held widened to double because every formula reads it
// in double.
struct LogDerivativeBatch
{
    int top = 0;
    alignas(32) std::array<float, StoreSize> re{};
    alignas(32) std::array<float, StoreSize> im{};
    alignas(32) std::array<double, StoreSize + 1> psi{};
    alignas(32) std::array<double, StoreSize + 1> chi{};
};

// The fixed working storage of one series evaluation; nothing is allocated during a call.
struct Workspace
{
    // logDerivativeStore is batches[current]; its top is storeTop, 0 before the first batch.
    // When the series is expected to run past it, the batch above is filled with it (the two
    // recurrences overlap) into the other element, and taken when the series gets there.
    std::array<LogDerivativeBatch, 2> batches{};
    int current = 0;
    bool aheadReady = false;  // the other element holds the batch above storeTop
    bool aheadFailed = false; // and its continued fraction did not converge

    // a_n and b_n of the run being summed (element i for order first + i). Each value is a
    // single, held widened to double because every formula reads it in double.
    struct OrderRun
    {
        alignas(32) std::array<double, RunLength> aRe{};
        alignas(32) std::array<double, RunLength> aIm{};
        alignas(32) std::array<double, RunLength> bRe{};
        alignas(32) std::array<double, RunLength> bIm{};
    } run;
    AngularAccumulator angular;
    alignas(32) std::array<float, MaxAngles> intensity{};

    // Diagnostics: storeTop after each batch filled.
    int batchCount = 0;
    std::array<int, MaxOrders / 9 + 2> batchTops{};
};

// One sphere for the series branch (x > 0.01, m > 0, k >= 0, all finite).
struct Request
{
    float m = 0;
    float k = 0;
    float x = 0;
    float tolerance = 0;
    int angleCount = 0;                 // 0..MaxAngles
    const float* angleCosine = nullptr; // angleCount cosines
};

// What a series evaluation gives: the efficiencies and, in the workspace, the angleCount
// intensities (|S1|^2 + |S2|^2) / 2. ok is false when the continued fraction of a batch did
// not converge, when the series did not end by MaxOrders or when a result is not finite.
struct Outcome
{
    bool ok = false;
    float qExt = 0;
    float qSca = 0;
    float qAbs = 0;
    float qBak = 0;
    int lastOrder = 0; // the order at which the series ended, or the order reached on failure
};

// Sums the Mie series on the given path, which must be available.
Outcome evaluate(SimdPath path, const Request& request, Workspace& work);

} // namespace orvane::series

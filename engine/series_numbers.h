#pragma once

// What every step of the Mie series shares: its limits, the complex single it keeps, and the
// inlining the steps rely on. Each step is a small function that the series kernel inlines
// into the one loop built for each instruction set, so that the steps cost no calls.

#if defined(__GNUC__) || defined(__clang__)
#define ORVANE_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define ORVANE_ALWAYS_INLINE inline
#endif

namespace orvane::series {

// Most orders a series may run: orders are 16-bit. Converging spheres need far fewer; the
// continued fraction gives up above 20000 in any case.
inline constexpr int MaxOrders = 32767;
// Slots of the log-derivative store, the longest batch.
inline constexpr int StoreSize = 400;
// Orders taken together in one run of the series.
inline constexpr int RunLength = 32;

// A complex value kept as two singles.
struct Complex
{
    float re = 0;
    float im = 0;
};

ORVANE_ALWAYS_INLINE double sq(double v) { return v * v; }

} // namespace orvane::series

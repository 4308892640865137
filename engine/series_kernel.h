#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/angular_sums.h"
#include "engine/efficiency_sums.h"
#include "engine/log_derivatives.h"
#include "engine/mie_coefficients.h"
#include "engine/mie_series.h"
#include "engine/riccati_bessel.h"

namespace orvane::series {

// The Mie series of one sphere, order by order until the termination test passes. Each
// statement of the steps is one formula evaluated in double and rounded to single on
// assignment; the project builds without floating-point contraction, so every build of this
// loop performs the same operations in the same order and gives the same bits. Only
// independent work runs side by side: the orders of a run when their coefficients and what
// they add to the sums are formed, the angles of the angular sums, and the recurrences of two
// batches of log derivatives with the real-argument functions beside them.
//
// Kernel names the build of the two hottest steps, kept out of line so that the chains from
// order to order keep their values in registers:
//   Kernel::addRun(sums, count, first, tolerance, run, used, lastOrder)  (EfficiencySums)
//   Kernel::advanceAndAddLoop(count, terms, mu, ...)                     (angular sums)
template <typename Kernel>
ORVANE_ALWAYS_INLINE Outcome sumSeries(const Request& request, Workspace& work)
{
    const double x = request.x;
    const int angleCount = request.angleCount;
    const float tolerance = request.tolerance;
    const int batchLength = batchLengthFor(request.m, request.k, x);
    const IndexTerms index(request.m, request.k, request.x);
    const FractionElements elements(request.m, request.k, request.x, tolerance);
    RealArgumentFunctions functions(x, index.xInv);
    startAngles(work.angular, angleCount, request.angleCosine);
    work.store.clear();
    EfficiencySums sums;
    Outcome outcome;

    // The orders are taken in runs of up to RunLength within one batch of log derivatives.
    // Each run forms a_n and b_n, adds the orders to the sums one by one until the series
    // ends, and then adds the orders it used to the angular sums.
    for (int first = 1;;) {
        if (first > work.store.batch().top &&
            !work.store.next(batchLength, x, functions, elements)) {
            outcome.lastOrder = first;
            return outcome;
        }
        const LogDerivativeBatch& batch = work.store.batch();
        const int last = std::min({first + RunLength - 1, batch.top, MaxOrders});
        const int count = last - first + 1;
        const auto slot = static_cast<std::size_t>(first - (batch.top - batchLength) - 1);
        formCoefficients(count, first, index, batch.re.data() + slot, batch.im.data() + slot,
                         batch.psi.data() + slot, batch.chi.data() + slot, work.run);

        int used = 0;
        const auto step =
            Kernel::addRun(sums, count, first, tolerance, work.run, used, outcome.lastOrder);
        if (step == EfficiencySums::Step::Failed)
            return outcome;
        for (int i = 0; angleCount > 0 && i < used; ++i) {
            const OrderTerms terms = orderTerms(first + i, work.run, i);
            if (first + i == 1)
                addFirstOrder(work.angular, terms);
            else
                advanceAndAdd(work.angular, terms, Kernel::advanceAndAddLoop);
        }
        if (step == EfficiencySums::Step::Ended)
            break;
        first = last + 1;
    }

    const Efficiencies q = efficiencies(sums, x);
    finishAngles(work.angular, work.intensity.data());
    bool finite = std::isfinite(q.qExt) && std::isfinite(q.qSca) && std::isfinite(q.qAbs) &&
                  std::isfinite(q.qBak);
    for (int j = 0; j < angleCount; ++j)
        finite = finite && std::isfinite(work.intensity[static_cast<std::size_t>(j)]);
    outcome.ok = finite;
    outcome.qExt = q.qExt;
    outcome.qSca = q.qSca;
    outcome.qAbs = q.qAbs;
    outcome.qBak = q.qBak;
    return outcome;
}

} // namespace orvane::series

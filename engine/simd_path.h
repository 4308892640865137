#pragma once

namespace orvane {

// Instruction sets the series is built for. Every path gives the same bits: the operations
// and their order are fixed, only the width they run at differs.
enum class SimdPath
{
    Baseline,
    Avx2,
};

// Whether this processor runs the path (the baseline always runs).
bool simdPathAvailable(SimdPath path);
// The widest available path, from what the processor reports.
SimdPath bestSimdPath();

} // namespace orvane

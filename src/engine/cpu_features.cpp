// SPDX-License-Identifier: MIT

#include "cpu_features.h"

#include <atomic>

namespace tessel::cpu {

namespace {

// Decides at run time whether the AVX2 loops may run, joining a CPU check with an atomic switch
// that can force the plain loops.
bool detect_avx2() {
#if TESSEL_AVX2_LOOPS
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
}

std::atomic<bool> baseline_only_chosen{false};

}  // namespace

bool has_avx2() {
    // Detected once, on the first call; the switch is read on later calls too, so it takes effect
    // at any time.
    static const bool detected = detect_avx2();
    return detected && !baseline_only_chosen.load(std::memory_order_relaxed);
}

void use_baseline_only(bool baseline_only) {
    baseline_only_chosen.store(baseline_only, std::memory_order_relaxed);
}

}  // namespace tessel::cpu

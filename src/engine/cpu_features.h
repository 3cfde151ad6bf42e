// SPDX-License-Identifier: MIT

#pragma once

// Instruction sets beyond the x86-64 baseline that a few hot loops use when the CPU has
// them. Results never depend on them: each wider loop computes exactly what its plain
// counterpart computes, in whole numbers.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TESSEL_AVX2_LOOPS 1
// A function compiled for AVX2 (and POPCNT); call it only when cpu::has_avx2().
#define TESSEL_TARGET_AVX2 __attribute__((target("avx2,popcnt")))
#else
#define TESSEL_AVX2_LOOPS 0
#endif

namespace tessel::cpu {

// True when the wider loops are built in and the CPU and system run AVX2 and POPCNT.
bool has_avx2();
// From now on has_avx2() is false (true: as the CPU allows again), so that tests can run
// the plain loops on any machine.
void use_baseline_only(bool baseline_only);

}  // namespace tessel::cpu

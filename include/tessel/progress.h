// SPDX-License-Identifier: MIT

#pragma once

#include <functional>

namespace tessel {

// Called with (steps done, steps in all) while a long piece of work runs, often enough for a
// live progress bar: done never falls and total stays the same. It may throw (Cancelled, to
// stop a conversion); the exception passes to whoever started the work.
using ProgressCallback = std::function<void(int done, int total)>;

}  // namespace tessel

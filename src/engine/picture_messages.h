// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace tessel {

// A message about one picture of several, starting with its name ("name: message"); the
// message alone when the picture has no name (the only picture of a run, say).
inline std::string named(const std::string& name, const std::string& message) {
    return name.empty() ? message : name + ": " + message;
}

}  // namespace tessel

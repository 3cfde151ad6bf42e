// SPDX-License-Identifier: MIT

#pragma once

#include <stdexcept>
#include <string>

namespace tessel {

// Base of every failure the engine reports. what() is the complete, user-facing message,
// so a front end shows it as it stands.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The engine refuses an impossible request: a budget out of range, an impossible 1:1
// conversion, an impossible .prg export, an export without a conversion result.
class ConversionError : public Error {
  public:
    using Error::Error;
};

// A picture cannot be read: not a PNG, truncated, corrupt, or too large to convert.
class ImageError : public Error {
  public:
    using Error::Error;
};

// A file cannot be read or written; the message names the path and the system's reason.
class FileError : public Error {
  public:
    using Error::Error;
};

// A palette file is malformed; the message names the file and the line.
class PaletteError : public Error {
  public:
    using Error::Error;
};

// Thrown by a progress callback to stop a conversion. The conversion lets it through and
// leaves no result. It is no failure, so it is no Error: a front end that stops a
// conversion catches it on its own.
class Cancelled : public std::exception {
  public:
    const char* what() const noexcept override { return "The conversion was cancelled."; }
};

}  // namespace tessel

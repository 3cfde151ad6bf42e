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
// conversion, an impossible .prg export.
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

}  // namespace tessel

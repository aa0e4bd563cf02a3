// The one error type of the platform layer.
//
// Backends throw PlatformError for every failure of file input and output,
// settings writes, registry reads and shell look-ups, carrying the text the
// user is to see. Nothing between a backend and the event boundary
// (RunEvent in app/events.h) catches it: the running event handler ends at
// once and the error box shows the text with a full stop added.
#pragma once

#include <stdexcept>
#include <string>

namespace parvonel {

class PlatformError : public std::runtime_error {
 public:
  explicit PlatformError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace parvonel

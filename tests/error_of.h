// What a PlatformError thrown by `f` says; empty when `f` throws none.
// Shared by the tests that check the messages of failing platform calls.
#pragma once

#include <functional>
#include <string>

#include "base/error.h"

namespace parvonel::testing {

inline std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const PlatformError& e) {
    return e.what();
  }
  return "";
}

}  // namespace parvonel::testing

// The envelope writer and the decoder launch.
#pragma once

#include <cstdint>

#include "state/app.h"

namespace parvonel {

// Reports `code` in the memo, writes the temporary file when the code asks
// for one, and starts the chosen decoder. A negative code forces the
// encoding of its absolute value.
void DecodeAs(App& app, std::int32_t code);

}  // namespace parvonel

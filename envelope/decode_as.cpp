#include "envelope/decode_as.h"

#include "platform/error.h"

// Scaffolding: replaced by the real routine before anything calls it.
namespace parvonel {

void DecodeAs(App&, std::int32_t) { throw PlatformError("DecodeAs is not built yet"); }

}  // namespace parvonel

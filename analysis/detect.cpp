#include "analysis/detect.h"

#include "platform/error.h"

// Scaffolding: replaced by the real routine before anything calls it.
namespace parvonel {

void DetermineEncoding(App&) { throw PlatformError("DetermineEncoding is not built yet"); }

}  // namespace parvonel

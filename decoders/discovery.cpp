#include "decoders/discovery.h"

#include "platform/error.h"

// Scaffolding: replaced by the real routine before anything calls it.
namespace parvonel {

void DiscoverDecoders(App&) { throw PlatformError("DiscoverDecoders is not built yet"); }
std::string GetDesktopDir(App&) { throw PlatformError("GetDesktopDir is not built yet"); }

}  // namespace parvonel

#include "app/dispatch.h"

#include "platform/error.h"

// Scaffolding: replaced by the real routine before anything calls it.
namespace parvonel {

void ProcessFile(App&) { throw PlatformError("ProcessFile is not built yet"); }

}  // namespace parvonel

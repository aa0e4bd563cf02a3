#include "analysis/scan.h"

#include "platform/error.h"

// Scaffolding: replaced by the real routine before anything calls it.
namespace parvonel {

bool IsBinaryFile(App&) { throw PlatformError("IsBinaryFile is not built yet"); }
void ShowRawLines(App&) { throw PlatformError("ShowRawLines is not built yet"); }

}  // namespace parvonel

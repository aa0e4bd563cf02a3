#include "ui/help.h"

#include "platform/error.h"

// Scaffolding: replaced by the real routine before anything calls it.
namespace parvonel {

void Help2Click(App&) { throw PlatformError("Help2Click is not built yet"); }
void MemoLoadFile(App&, const std::string&) { throw PlatformError("MemoLoadFile is not built yet"); }
void MemoSaveFile(App&, const std::string&) { throw PlatformError("MemoSaveFile is not built yet"); }

}  // namespace parvonel

#include "app/startup.h"

#include "platform/error.h"

// Scaffolding: replaced by the real routine before anything calls it.
namespace parvonel {

void ShowUp(App&) { throw PlatformError("ShowUp is not built yet"); }
void FormDropFile(App&, const std::string&) { throw PlatformError("FormDropFile is not built yet"); }
void Timer1Timer(App&) { throw PlatformError("Timer1Timer is not built yet"); }

}  // namespace parvonel

#include "mail/convert.h"

#include "platform/error.h"

// Scaffolding: replaced by the real routine before anything calls it.
namespace parvonel {

void ConvertMail(App&) { throw PlatformError("ConvertMail is not built yet"); }
void ConvertInnerMail(App&) { throw PlatformError("ConvertInnerMail is not built yet"); }

}  // namespace parvonel

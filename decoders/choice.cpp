#include "decoders/choice.h"

#include "platform/error.h"

// Scaffolding: replaced by the real routine before anything calls it.
namespace parvonel {

void SelectDecoders(App&) { throw PlatformError("SelectDecoders is not built yet"); }
void RegisterDecoder(App&) { throw PlatformError("RegisterDecoder is not built yet"); }

}  // namespace parvonel

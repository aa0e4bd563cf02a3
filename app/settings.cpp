#include "app/settings.h"

#include "platform/error.h"

// Scaffolding: replaced by the real routine before anything calls it.
namespace parvonel {

std::optional<std::string> ProfileFindValue(std::string_view, std::string_view, std::string_view) { throw PlatformError("ProfileFindValue is not built yet"); }
std::string ProfileSetValue(std::string_view, std::string_view, std::string_view, std::string_view) { throw PlatformError("ProfileSetValue is not built yet"); }
std::optional<std::int32_t> ProfileParseInt(std::string_view) { throw PlatformError("ProfileParseInt is not built yet"); }

}  // namespace parvonel

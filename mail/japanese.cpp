#include "mail/japanese.h"

#include "platform/error.h"

// Scaffolding: replaced by the real routine before anything calls it.
namespace parvonel {

std::string DecodeEncodedWord(std::string_view, std::string_view) { throw PlatformError("DecodeEncodedWord is not built yet"); }
std::string DecodeJisText(std::string_view) { throw PlatformError("DecodeJisText is not built yet"); }
std::string JisToSjis(unsigned char, unsigned char) { throw PlatformError("JisToSjis is not built yet"); }
std::size_t SjisPos(char, std::string_view) { throw PlatformError("SjisPos is not built yet"); }

}  // namespace parvonel

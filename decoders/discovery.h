// Finding the archiver, its extraction folder and the BinHex decoder.
#pragma once

#include <string>

#include "state/app.h"

namespace parvonel {

// Sets ArchiverProg, ExtractDir (ending with a separator) and AssocProg from
// the registry. Registry errors pass through as PlatformError.
void DiscoverDecoders(App& app);
// The user's Desktop folder.
std::string GetDesktopDir(App& app);

}  // namespace parvonel

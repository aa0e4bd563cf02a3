// Choosing the decoders, and registering the user's own.
#pragma once

#include "state/app.h"

namespace parvonel {

// Sets DecodeProg and BinHexProg from ArchiverProg, AssocProg and ShiftProg;
// the Shift key reverses the order of preference.
void SelectDecoders(App& app);
// Stores TargetFile as ShiftProg in the settings file and confirms it in
// the memo.
void RegisterDecoder(App& app);

}  // namespace parvonel

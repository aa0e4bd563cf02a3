// The menu commands other than Help.
#pragma once

#include "state/app.h"

namespace parvonel {

void IniFile1Click(App& app);
void Save1Click(App& app);
void SaveandExit1Click(App& app);
void Exit1Click(App& app);
void About1Click(App& app);
void Base641Click(App& app);
void QuotedPrintable1Click(App& app);
void UuEncode1Click(App& app);
void BinHex1Click(App& app);
void Archive1Click(App& app);

}  // namespace parvonel

/*
 * Every menu handler here throws a PlatformError carrying its own name, so control leaves by
 * exception and the App passed in is never touched.
 */
#include "ui/menu.h"

#include "platform/error.h"

// Scaffolding: replaced by the real routine before anything calls it.
namespace parvonel {

void IniFile1Click(App&) { throw PlatformError("IniFile1Click is not built yet"); }
void Save1Click(App&) { throw PlatformError("Save1Click is not built yet"); }
// Calls neither Save1Click nor Exit1Click, so the error names this combined command.
void SaveandExit1Click(App&) { throw PlatformError("SaveandExit1Click is not built yet"); }
void Exit1Click(App&) { throw PlatformError("Exit1Click is not built yet"); }
void About1Click(App&) { throw PlatformError("About1Click is not built yet"); }
void Base641Click(App&) { throw PlatformError("Base641Click is not built yet"); }
void QuotedPrintable1Click(App&) { throw PlatformError("QuotedPrintable1Click is not built yet"); }
void UuEncode1Click(App&) { throw PlatformError("UuEncode1Click is not built yet"); }
void BinHex1Click(App&) { throw PlatformError("BinHex1Click is not built yet"); }
// The name in the message is a plain literal, so renaming a handler means editing both.
void Archive1Click(App&) { throw PlatformError("Archive1Click is not built yet"); }

}  // namespace parvonel

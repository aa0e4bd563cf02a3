// The program's fixed Japanese texts, written once as UTF-8. Where they are
// used they pass through TextRules::FromUtf8, which gives the system's code
// page (unchanged on Linux, CP932 on the Windows build).
#pragma once

namespace parvonel::texts {

// The window's caption in the help view.
inline constexpr const char* kHelpCaption = "Parvonel 説明書  (Read Only)";
// Appended to the settings path in the caption of the settings view.
inline constexpr const char* kEditableSuffix = "   (編集できます)";
// The memo's two initial lines after three empty ones.
inline constexpr const char* kInitialLine1 =
    "　　添付ファイルの部分をメールから抜き出してDrag&Dropしてください。";
inline constexpr const char* kInitialLine2 = "    添付ファイルをデコードするプログラムが必要です。";
// The confirmation of a registered decoder, after the registered path.
inline constexpr const char* kRegistered = "   をデコードプログラムとして登録しました。";

}  // namespace parvonel::texts

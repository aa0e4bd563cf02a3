// The program's fixed texts that more than one routine writes.
#pragma once

#include <string_view>

namespace parvonel::texts {

// The boundary under which the temporary file's parts are written, both
// by the envelope and by the mail conversion, and its two lines.
inline constexpr std::string_view kFixedBoundary = "ParvonelBoundary2001";
inline constexpr std::string_view kFixedBoundaryLine = "--ParvonelBoundary2001";
inline constexpr std::string_view kFixedClosingLine = "--ParvonelBoundary2001--";

// The Japanese texts, written once as UTF-8. Where they are used they pass
// through TextRules::FromUtf8, which gives the system's code page
// (unchanged on Linux, CP932 on the Windows build).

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

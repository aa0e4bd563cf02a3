// The one record that every routine of the program reads and writes, and
// the encoding codes that travel through it.
#pragma once

#include <cstdint>
#include <string>

#include "base/textfile.h"

namespace parvonel {

// Encoding codes. Their values appear in debug messages and are fixed.
namespace code {
inline constexpr std::int32_t kUndetermined = 0;
inline constexpr std::int32_t kBase64 = 1;
inline constexpr std::int32_t kQuotedPrintable = 2;
inline constexpr std::int32_t kUuBody = 3;          // uuencode without begin line
inline constexpr std::int32_t kBinHexBody = 4;      // BinHex without header line
inline constexpr std::int32_t kMail = 6;            // whole mail; also "nothing found"
inline constexpr std::int32_t kBinHex = 7;          // BinHex with header line
inline constexpr std::int32_t kUuencode = 8;        // uuencode with begin line
inline constexpr std::int32_t kUnixMacText = 9;     // passed on unchanged
inline constexpr std::int32_t kEnveloped = 10;      // added once the envelope is written
inline constexpr std::int32_t kMailUuencode = 13;   // uuencode block copied from a mail
inline constexpr std::int32_t kMailBinHex = 14;     // BinHex block copied from a mail
inline constexpr std::int32_t kMailParts = 16;      // parts rewritten under the fixed boundary
inline constexpr std::int32_t kMailNoParts = 26;    // a content header, but no part to decode
inline constexpr std::int32_t kMailBoundary = 36;   // the mail's own boundary was found
}  // namespace code

// DebugMode levels, from the settings file.
namespace debug {
inline constexpr std::int32_t kOff = 0;      // the window closes after a dispatch
inline constexpr std::int32_t kSteps = 1;    // detection and mail-conversion reports
inline constexpr std::int32_t kDetails = 2;  // codes, the temporary file, the command line
}  // namespace debug

struct RunState {
  std::string EditFile;      // file the memo holds for editing (settings only)
  std::string TargetFile;    // file being processed
  std::string DecodeProg;    // main decoder's command
  std::string BinHexProg;    // BinHex decoder's command
  std::string ArchiverProg;  // archiver's command from its registry key
  std::string ExtractDir;    // extraction folder, ends with a separator
  std::string AssocProg;     // BinHex decoder from a file class, cut before "%1"
  std::string ShiftProg;     // the user's own decoder, from the settings
  std::int32_t DebugMode = 0;     // debug level from the settings (debug:: above)
  std::int32_t EncodingCode = 0;  // the input's encoding code (code:: above)
  bool UnixMacText = false;  // bare LF or bare CR in the first 1024 bytes
  bool IsBinary = false;     // binary, or not found by the byte scan
  bool AutoClose = false;    // close the window after a dispatch
  bool MailMode = false;     // every input is a whole mail
  bool CanLaunch = false;    // the launch step may start the decoder
  bool OpenFolder = false;   // the mail conversion met a plain part
  bool HeaderDone = false;   // the rewritten mail's head is written
  TextFile InFile;           // the input, read line by line
  TextFile TmpFile;          // the temporary file for the decoder
  TextFile PartFile;         // a mail part extracted into ExtractDir
};

}  // namespace parvonel

// Path rules as pure byte functions; the platform's TextRules pick the
// separators of their system.
#pragma once

#include <string>
#include <string_view>

namespace parvonel {

// Everything after the last byte of `path` that is one of `separators`.
std::string TextAfterLastOf(std::string_view path, std::string_view separators);

// `path` with the extension of its file-name part (from its last ".")
// replaced by `ext`, or `ext` appended when it has none. `separators` end
// the folder part.
std::string ReplaceExtension(std::string_view path, std::string_view ext,
                             std::string_view separators);

// The name a new file takes when `name` (a file-name part, no folder) is
// taken: "name (n).ext", the number before the extension; a name that
// starts with its only "." (".profile") has no extension. n = 0 gives
// `name` itself.
std::string NumberedName(std::string_view name, unsigned n);

// True for a name of the form the file systems give their temporary files
// (".parvonel-PID-N.part"): the process id, or 0 when it is not one.
long TemporaryFileProcess(std::string_view name);

}  // namespace parvonel

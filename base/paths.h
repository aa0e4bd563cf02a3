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

}  // namespace parvonel

// The settings file's text rules (those of Windows profile files), as pure
// functions over the file's bytes. The Linux profile backend and the test
// fake are built on them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace parvonel {

// The largest settings file read: the same limit as the registry file's.
// Settings are a few short lines; past this the file is refused with an
// error rather than read at start-up.
inline constexpr std::uint64_t kMaxSettingsFile = 16u << 20;

// The value of `key` in `section` of a profile file's content: names
// matched regardless of case, blanks around the value removed, one pair of
// single or double quotes around the whole value removed, at most 2047
// bytes. Nothing when the section or key is missing.
std::optional<std::string> ProfileFindValue(std::string_view content, std::string_view section,
                                            std::string_view key);

// The content with `key` of `section` set to `value`: an existing key's
// value replaced, a missing key or section added; every other line kept
// byte for byte.
std::string ProfileSetValue(std::string_view content, std::string_view section,
                            std::string_view key, std::string_view value);

// An integer as the profile functions read one: decimal with optional sign
// and leading blanks, or hexadecimal after 0x, x or $ (x in either case).
// Nothing when the text is no valid integer.
std::optional<std::int32_t> ProfileParseInt(std::string_view text);

}  // namespace parvonel

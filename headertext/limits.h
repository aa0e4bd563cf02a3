// The limits on header text, shared by the mail conversion and the header
// text rules: how much of a header value is looked at, and how much of a
// header is held.
#pragma once

#include <cstddef>

namespace parvonel::headertext {

// Long header values are cut to this many bytes before a value is taken;
// an encoded word's payload is looked for within the same window.
inline constexpr std::size_t kValueWindow = 512;
// Content header lines read ahead of a Content-Type line are kept up to
// this many bytes; beyond it they are dropped, as a broken header.
inline constexpr std::size_t kMaxHeldHeader = 1024 * 1024;

}  // namespace parvonel::headertext

// Recognising input that is no text to decode: archives and other binary
// data, which go to an archiver.
#pragma once

#include <string>

#include "base/stream.h"

namespace parvonel::extract {

// "zip archive", "gzip file", ..., "binary file" for data with NUL bytes
// in its first 64 KiB, or "" for text.
std::string ArchiveKind(InputStream& in);

}  // namespace parvonel::extract

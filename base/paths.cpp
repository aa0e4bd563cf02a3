#include "base/paths.h"

namespace parvonel {

std::string TextAfterLastOf(std::string_view path, std::string_view separators) {
  const std::size_t at = path.find_last_of(separators);
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string ReplaceExtension(std::string_view path, std::string_view ext,
                             std::string_view separators) {
  const std::size_t sep = path.find_last_of(separators);
  const std::size_t name_start = sep == std::string_view::npos ? 0 : sep + 1;
  const std::size_t dot = path.rfind('.');
  std::string out;
  if (dot != std::string_view::npos && dot >= name_start) {
    out.assign(path.substr(0, dot));
  } else {
    out.assign(path);
  }
  out.append(ext);
  return out;
}

}  // namespace parvonel

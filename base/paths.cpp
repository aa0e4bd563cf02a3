/*
 * Cuts, builds and recognises file names purely by their bytes, without touching the disk. The
 * functions share no state and don't call each other; the first two take their separators from the
 * caller, the others expect a bare name.
 */
#include "base/paths.h"

#include <algorithm>
#include <array>
#include <string>

namespace parvonel {

std::string TextAfterLastOf(std::string_view path, std::string_view separators) {
  // Each byte looked up in a table of the separators: find_last_of would
  // call memchr for every byte of the path.
  std::array<bool, 256> is_separator{};
  // The cast keeps bytes from 0x80 up from giving a negative index where char is signed.
  for (const char c : separators) is_separator[static_cast<unsigned char>(c)] = true;
  std::size_t start = path.size();
  while (start > 0 && !is_separator[static_cast<unsigned char>(path[start - 1])]) --start;
  return std::string(path.substr(start));
}

std::string ReplaceExtension(std::string_view path, std::string_view ext,
                             std::string_view separators) {
  const std::size_t sep = path.find_last_of(separators);
  const std::size_t name_start = sep == std::string_view::npos ? 0 : sep + 1;
  const std::size_t dot = path.rfind('.');
  std::string out;
  // A dot in the folder part doesn't count: "/a.b/c" has name_start 5 and dot 2, so `ext` is
  // appended. A leading dot does, so ".profile" is replaced whole.
  if (dot != std::string_view::npos && dot >= name_start) {
    out.assign(path.substr(0, dot));
  } else {
    out.assign(path);
  }
  out.append(ext);
  return out;
}

std::string NumberedName(std::string_view name, unsigned n) {
  if (n == 0) return std::string(name);
  std::size_t dot = name.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) dot = name.size();
  std::string out(name.substr(0, dot));
  out += " (" + std::to_string(n) + ")";
  out.append(name.substr(dot));
  return out;
}

long TemporaryFileProcess(std::string_view name) {
  constexpr std::string_view kHead = ".parvonel-";
  constexpr std::string_view kTail = ".part";
  if (name.size() <= kHead.size() + kTail.size() || name.substr(0, kHead.size()) != kHead ||
      name.substr(name.size() - kTail.size()) != kTail) {
    return 0;
  }
  const std::string_view middle = name.substr(kHead.size(), name.size() - kHead.size() - kTail.size());
  const std::size_t dash = middle.find('-');
  // At most nine digits before the dash, so `pid` fits a 32-bit long.
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == middle.size() || dash > 9) return 0;
  long pid = 0;
  for (std::size_t i = 0; i < middle.size(); ++i) {
    if (i == dash) continue;
    if (middle[i] < '0' || middle[i] > '9') return 0;
    if (i < dash) pid = pid * 10 + (middle[i] - '0');
  }
  // A process id of only zeros also gives 0, like no match.
  return pid;
}

}  // namespace parvonel

/*
 * Base-class defaults that predict a new file's path by probing Exists() and report no separate
 * UTF-8 name.
 */
#include "platform/filesystem.h"

#include "base/paths.h"

namespace parvonel {

std::string FileSystem::FreePath(const NewFileSpec& spec) {
  const std::size_t slash = spec.path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : spec.path.substr(0, slash + 1);
  const std::string shown = spec.path.substr(folder.size());
  const std::string& name = spec.utf8_name.empty() ? shown : spec.utf8_name;
  unsigned n = 0;
  if (spec.on_clash == OnClash::kNumber) {
    while (Exists(folder + NumberedName(name, n))) ++n;
  }
  // The number is found with the real name but put on the shown one: if 0 and 1 are taken, shown
  // gets 2.
  return folder + NumberedName(shown, n);
}

std::string FileSystem::Utf8NameOf(const std::string&) { return std::string(); }

}  // namespace parvonel

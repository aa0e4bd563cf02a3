#include "platform/posix/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "base/settings.h"
#include "base/error.h"
#include "platform/posix/filesystem.h"

namespace parvonel::posix {

namespace {

// The whole file, or nothing when it cannot be opened or read. `missing`
// tells a file that does not exist from one that cannot be read; `why`
// says what went wrong. A file over the size limit throws.
std::optional<std::string> Slurp(const std::string& path, bool* missing, std::string* why) {
  *missing = false;
  if (path.find('\0') != std::string::npos) {
    *why = "the path holds a NUL byte";
    return std::nullopt;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *missing = errno == ENOENT;
    *why = std::strerror(errno);
    return std::nullopt;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    *why = std::strerror(errno);
    ::close(fd);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    *why = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a plain file";
    ::close(fd);
    return std::nullopt;
  }
  // Settings are a few short lines; a huge file would cost its size in
  // memory and seconds at every start.
  if (static_cast<std::uint64_t>(st.st_size) > kMaxSettingsFile) {
    ::close(fd);
    throw PlatformError("Settings file " + path + " is too large");
  }
  std::string data;
  char buf[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) continue;
      *why = std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    data.append(buf, static_cast<std::size_t>(got));
    if (data.size() > kMaxSettingsFile) {
      ::close(fd);
      throw PlatformError("Settings file " + path + " is too large");
    }
  }
  ::close(fd);
  return data;
}

}  // namespace

std::string PosixProfile::ReadString(const std::string& path, const std::string& section,
                                     const std::string& key, const std::string& fallback) {
  bool missing;
  std::string why;
  const auto content = Slurp(path, &missing, &why);
  if (!content) return fallback;
  const auto value = ProfileFindValue(*content, section, key);
  return value ? *value : fallback;
}

void PosixProfile::WriteString(const std::string& path, const std::string& section,
                               const std::string& key, const std::string& value) {
  // The text names the file and says why, so that a user whose program
  // folder is not writable learns which file and what stands in the way.
  const auto fail = [&path](const std::string& why) {
    throw PlatformError("Unable to write to " + PrintablePath(path) + ": " + why);
  };
  // A line break would end the line early and let the rest of the value
  // (a file name can hold one) stand as a line of its own in the file.
  for (const std::string* part : {&section, &key, &value}) {
    if (part->find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
      fail("the text to write holds a line break or NUL byte");
    }
  }
  bool missing;
  std::string why;
  auto content = Slurp(path, &missing, &why);
  // A file that exists but cannot be read is not overwritten: its other
  // lines would be lost.
  if (!content && !missing) fail(why);
  const std::string out = ProfileSetValue(content ? *content : std::string(), section, key, value);

  // Written as every file of the program is: complete or not at all, and
  // never through a symbolic link. The reason comes from the file system.
  try {
    PosixFileSystem fs;
    std::unique_ptr<OutputStream> file = fs.Create(path);
    file->Write(out.data(), out.size());
    file->Close();
  } catch (const PlatformError& e) {
    const std::string text = e.what();
    const std::string named = PrintablePath(path) + ": ";
    const std::size_t at = text.find(named);
    fail(at == std::string::npos ? text : text.substr(at + named.size()));
  }
}

}  // namespace parvonel::posix

#include "platform/posix/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>

#include "base/error.h"
#include "base/paths.h"

namespace parvonel::posix {

namespace {

bool HasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

std::string Reason(int err) { return std::strerror(err); }

[[noreturn]] void Fail(const char* what, const std::string& path, int err) {
  throw PlatformError(std::string(what) + " " + PrintablePath(path) + ": " + Reason(err));
}

[[noreturn]] void FailNul(const char* what, const std::string& path) {
  throw PlatformError(std::string(what) + " " + PrintablePath(path) +
                      ": the path holds a NUL byte");
}

class FdInput : public InputStream {
 public:
  FdInput(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~FdInput() override { ::close(fd_); }

  std::size_t Read(char* buf, std::size_t n) override {
    for (;;) {
      const ssize_t got = ::read(fd_, buf, n);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno == EINTR) continue;
      Fail("Cannot read file", path_, errno);
    }
  }

 private:
  int fd_;
  std::string path_;
};

// A new file written under a temporary name in the folder of its final
// path and renamed into place by Close(): until then nothing stands under
// the final name, and a stream destroyed without Close() (an error ended
// the event) takes its temporary file with it, so a failed write never
// leaves a partial file where the user expects the whole one.
class FdOutput : public OutputStream {
 public:
  FdOutput(int fd, std::string temp, std::string path, mode_t mode)
      : fd_(fd), temp_(std::move(temp)), path_(std::move(path)), mode_(mode) {}
  ~FdOutput() override {
    if (fd_ < 0) return;
    ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }

  void Write(const char* data, std::size_t n) override {
    if (fd_ < 0) throw PlatformError("Cannot write file " + PrintablePath(path_) + ": it is closed");
    while (n > 0) {
      const ssize_t put = ::write(fd_, data, n);
      if (put < 0) {
        if (errno == EINTR) continue;
        Fail("Cannot write file", path_, errno);
      }
      data += put;
      n -= static_cast<std::size_t>(put);
      written_ += static_cast<std::uint64_t>(put);
    }
  }

  void Close() override {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    // The temporary file was made without permissions (see
    // CreateTemporary); it gets its own as it is completed.
    if (!temp_.empty()) (void)::fchmod(fd, mode_);
    const bool closed = ::close(fd) == 0 || errno == EINTR;
    const int err = errno;
    if (temp_.empty()) {
      if (!closed) Fail("Cannot write file", path_, err);
      return;
    }
    const std::string temp = std::move(temp_);
    temp_.clear();
    if (!closed) {
      ::unlink(temp.c_str());
      Fail("Cannot write file", path_, err);
    }
    if (!PutInPlace(temp)) {
      const int rename_err = errno;
      ::unlink(temp.c_str());
      Fail("Cannot write file", path_, rename_err);
    }
  }

 private:
  // A file up to this size is renamed over the old one.
  static constexpr std::uint64_t kRenamedOver = 1 << 20;

  // Puts the finished file `temp` under the final name; false with errno
  // set when it cannot. rename() replaces whatever stands there and never
  // follows a link. But on ext4, renaming a file over another makes the
  // kernel write the new one out to disk at once, a guard against power
  // loss: worth it for a small file (the settings), while for the
  // decoder's temporary file or a large attachment it costs a disk write
  // of hundreds of megabytes on the user's time, several tenths of a
  // second, before the decoder can start. A larger file therefore trades
  // names with the old one, which is then removed: the final name holds a
  // whole file at every moment all the same.
  bool PutInPlace(const std::string& temp) {
    struct stat st;
    if (written_ > kRenamedOver && ::lstat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE) == 0) {
      ::unlink(temp.c_str());  // the old file, now under the temporary name
      return true;
    }
    // Nothing there yet, or a file system that cannot trade names.
    return ::rename(temp.c_str(), path_.c_str()) == 0;
  }

  int fd_;
  std::string temp_;  // empty when the file is written in place
  std::string path_;
  mode_t mode_;
  std::uint64_t written_ = 0;
};

int OpenNoFollow(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// What stands under the path a new file is to take: nothing, or a plain
// file the user may write (its permission bits go to the new file).
// Anything else is refused: a symbolic link is never written through, and
// a folder, a device or a pipe is never replaced.
struct Existing {
  bool present = false;
  mode_t mode = 0;
};

Existing CheckReplaceable(const std::string& path) {
  Existing e;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return e;
    Fail("Cannot create file", path, errno);
  }
  if (S_ISLNK(st.st_mode)) {
    throw PlatformError("Cannot create file " + PrintablePath(path) +
                        ": a symbolic link stands in its place");
  }
  if (S_ISDIR(st.st_mode)) Fail("Cannot create file", path, EISDIR);
  if (!S_ISREG(st.st_mode)) {
    throw PlatformError("Cannot create file " + PrintablePath(path) + ": not a plain file");
  }
  // A file the user may not write stays as it is, as it would with a
  // write in place.
  const int fd = OpenNoFollow(path, O_WRONLY | O_NONBLOCK, 0);
  if (fd < 0) Fail("Cannot create file", path, errno);
  ::close(fd);
  e.present = true;
  e.mode = st.st_mode & 07777;
  return e;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return path.substr(0, slash + 1);
}

// The permissions of a new file: 0666 less the process's umask.
mode_t NewFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

}  // namespace

void RemoveStaleTemporaries(const std::string& folder) {
  static std::set<std::string> swept;
  if (!swept.insert(folder).second) return;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const long pid = TemporaryFileProcess(entry->d_name);
    if (pid <= 0 || pid == ::getpid()) continue;
    struct stat st;
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || (st.st_mode & 07777) != 0 || st.st_uid != ::geteuid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    (void)::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

namespace {

// A temporary file beside `path`, created new (O_EXCL): it can be no link
// and no file that someone else holds. It has no permissions until it is
// complete, which marks it as unfinished for RemoveStaleTemporaries.
// Returns -1 with errno set.
int CreateTemporary(const std::string& path, std::string* temp) {
  static unsigned counter = 0;
  const std::string folder = FolderOf(path);
  RemoveStaleTemporaries(folder);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".parvonel-%ld-%u.part", static_cast<long>(::getpid()),
                  ++counter);
    *temp = folder + name;
    const int fd = OpenNoFollow(*temp, O_WRONLY | O_CREAT | O_EXCL, 0);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

std::string PrintablePath(const std::string& path) {
  if (!HasNul(path)) return path;
  std::string out;
  for (char c : path) {
    if (c == '\0') out += "\\0"; else out.push_back(c);
  }
  return out;
}

std::optional<std::uint64_t> PosixFileSystem::LookUpPlainFile(const std::string& path) {
  if (path.empty() || HasNul(path)) return std::nullopt;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::unique_ptr<InputStream> PosixFileSystem::OpenRead(const std::string& path) {
  if (HasNul(path)) FailNul("Cannot open file", path);
  int fd;
  // Non-blocking only for the open: a pipe without a writer would otherwise
  // keep the open waiting for ever.
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Fail("Cannot open file", path, errno);
  // A folder opens for reading on Linux; refuse it here rather than at the
  // first read. Pipes, devices and sockets are refused too: every file the
  // program reads is read from its start more than once, and a device such
  // as /dev/zero never ends.
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    Fail("Cannot open file", path, err);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    Fail("Cannot open file", path, EISDIR);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw PlatformError("Cannot open file " + PrintablePath(path) + ": not a plain file");
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int err = errno;
    ::close(fd);
    Fail("Cannot open file", path, err);
  }
  return std::make_unique<FdInput>(fd, path);
}

std::unique_ptr<OutputStream> PosixFileSystem::Create(const std::string& path) {
  if (HasNul(path)) FailNul("Cannot create file", path);
  if (path.empty() || path.back() == '/') Fail("Cannot create file", path, EISDIR);
  const Existing existing = CheckReplaceable(path);
  std::string temp;
  int fd = CreateTemporary(path, &temp);
  if (fd < 0) {
    const int err = errno;
    // A folder the user may not add to but whose file he may write (a
    // program installed by the administrator with a writable companion
    // file): that file is written in place, still never through a link.
    if (!existing.present || (err != EACCES && err != EPERM && err != EROFS)) {
      Fail("Cannot create file", path, err);
    }
    fd = OpenNoFollow(path, O_WRONLY | O_TRUNC, 0666);
    if (fd < 0) Fail("Cannot create file", path, errno);
    return std::make_unique<FdOutput>(fd, std::string(), path, 0);
  }
  return std::make_unique<FdOutput>(fd, temp, path, existing.present ? existing.mode : NewFileMode());
}

namespace {

// A file that replaces nothing: written without a name or under a
// temporary one, then given its name, or the first free numbered one,
// "name (1).ext" and so on, by a link or a rename that fails rather than
// replace.
class NewFdFile : public NewFile {
 public:
  // `name` is the file's name, `shown` the one PathTaken() gives. `temp`
  // is the file's temporary name; empty for a file without a name.
  NewFdFile(int fd, std::string temp, std::string folder, std::string name, std::string shown,
            OnClash on_clash)
      : fd_(fd),
        temp_(std::move(temp)),
        folder_(std::move(folder)),
        name_(std::move(name)),
        shown_(std::move(shown)),
        on_clash_(on_clash) {}
  ~NewFdFile() override {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }

  void Write(const char* data, std::size_t n) override {
    if (fd_ < 0) throw PlatformError("Cannot write file " + PrintablePath(Path()) + ": it is closed");
    while (n > 0) {
      const ssize_t put = ::write(fd_, data, n);
      if (put < 0) {
        if (errno == EINTR) continue;
        Fail("Cannot write file", Path(), errno);
      }
      data += put;
      n -= static_cast<std::size_t>(put);
    }
  }

  void Close() override {
    if (fd_ < 0) return;
    if (temp_.empty()) return LinkUnnamed();
    const int fd = fd_;
    fd_ = -1;
    // A mark that only one process may set is for its owner alone.
    (void)::fchmod(fd, on_clash_ == OnClash::kGiveUp ? 0600 : NewFileMode());
    if (::close(fd) != 0 && errno != EINTR) Fail("Cannot write file", Path(), errno);
    const unsigned tries = on_clash_ == OnClash::kGiveUp ? 1 : kMostNumbers;
    for (unsigned n = 0; n < tries; ++n) {
      const std::string candidate = folder_ + NumberedName(name_, n);
      int rc = ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE);
      if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the flag: a hard link is made only where
        // nothing stands.
        rc = ::link(temp_.c_str(), candidate.c_str());
        if (rc == 0) ::unlink(temp_.c_str());
      }
      if (rc == 0) {
        temp_.clear();
        taken_ = folder_ + NumberedName(shown_, n);
        return;
      }
      if (errno != EEXIST && errno != ENOTEMPTY) Fail("Cannot write file", candidate, errno);
    }
    if (on_clash_ == OnClash::kGiveUp) {
      ::unlink(temp_.c_str());
      temp_.clear();
      return;
    }
    Fail("Cannot write file", Path(), EEXIST);
  }

  const std::string& PathTaken() const override { return taken_; }

 private:
  static constexpr unsigned kMostNumbers = 100000;
  std::string Path() const { return folder_ + name_; }

  // Gives the file without a name its name: a link never replaces what
  // stands at its new name, file, folder or link, and fails with EEXIST.
  // The file was made with its permissions.
  void LinkUnnamed() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    const unsigned tries = on_clash_ == OnClash::kGiveUp ? 1 : kMostNumbers;
    for (unsigned n = 0; n < tries; ++n) {
      const std::string candidate = folder_ + NumberedName(name_, n);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) {
          const int err = errno;
          ::unlink(candidate.c_str());
          Fail("Cannot write file", candidate, err);
        }
        taken_ = folder_ + NumberedName(shown_, n);
        return;
      }
      if (errno != EEXIST) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        Fail("Cannot write file", candidate, err);
      }
    }
    ::close(fd_);
    fd_ = -1;
    if (on_clash_ != OnClash::kGiveUp) Fail("Cannot write file", Path(), EEXIST);
  }

  int fd_;
  std::string temp_;
  std::string folder_;
  std::string name_;
  std::string shown_;
  OnClash on_clash_;
  std::string taken_;
};

// A file without a name in `folder` (O_TMPFILE) with `mode` less the
// umask from the start, which LinkUnnamed can give a name through /proc;
// -1 where the kernel, the file system or a missing /proc does not allow
// it.
int CreateUnnamed(const std::string& folder, mode_t mode) {
  static const bool proc = ::access("/proc/self/fd", X_OK) == 0;
  if (!proc) return -1;
  int fd;
  do {
    fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

std::unique_ptr<NewFile> PosixFileSystem::CreateNew(const NewFileSpec& spec) {
  const std::string& path = spec.path;
  if (HasNul(path) || HasNul(spec.utf8_name)) FailNul("Cannot create file", path + spec.utf8_name);
  if (path.empty() || path.back() == '/') Fail("Cannot create file", path, EISDIR);
  std::string folder = FolderOf(path);
  std::string shown = path.substr(folder.size());
  const std::string name = spec.utf8_name.empty() ? shown : spec.utf8_name;
  if (name.find('/') != std::string::npos) Fail("Cannot create file", folder + name, EINVAL);
  // A name the folder cannot hold is refused now, not when the finished
  // file is to take it.
  if (name.size() > NAME_MAX) Fail("Cannot create file", folder + name, ENAMETOOLONG);
  if (pending_ == PendingFiles::kUnnamed) {
    // Files an earlier run left under temporary names go all the same.
    RemoveStaleTemporaries(folder);
    const int fd = CreateUnnamed(folder, spec.on_clash == OnClash::kGiveUp ? 0600 : 0666);
    if (fd >= 0) {
      return std::make_unique<NewFdFile>(fd, std::string(), std::move(folder), name, std::move(shown),
                                         spec.on_clash);
    }
  }
  std::string temp;
  const int fd = CreateTemporary(path, &temp);
  if (fd < 0) Fail("Cannot create file", folder + name, errno);
  return std::make_unique<NewFdFile>(fd, temp, std::move(folder), name, std::move(shown),
                                     spec.on_clash);
}

bool PosixFileSystem::Exists(const std::string& path) {
  if (path.empty() || HasNul(path)) return false;
  // A link counts as something at its path, also when it leads nowhere:
  // a name it holds is taken.
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool PosixFileSystem::FolderExists(const std::string& path) {
  if (path.empty() || HasNul(path)) return false;
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void PosixFileSystem::CreateFolder(const std::string& path) {
  if (HasNul(path)) FailNul("Cannot create folder", path);
  if (::mkdir(path.c_str(), 0777) != 0) Fail("Cannot create folder", path, errno);
}

bool PosixFileSystem::IsProgramFile(const std::string& path) {
  if (path.empty() || HasNul(path)) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) return false;
  if (::access(path.c_str(), X_OK) != 0) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char head[4] = {};
  ssize_t got;
  do {
    got = ::read(fd, head, sizeof head);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got >= 4 && std::memcmp(head, "\x7F" "ELF", 4) == 0) return true;
  return got >= 2 && head[0] == '#' && head[1] == '!';
}

void PosixFileSystem::Remove(const std::string& path) {
  if (HasNul(path)) FailNul("Cannot remove file", path);
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) Fail("Cannot remove file", path, errno);
}

std::optional<std::int64_t> PosixFileSystem::SecondsSinceWritten(const std::string& path) {
  if (path.empty() || HasNul(path)) return std::nullopt;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  const std::int64_t age = static_cast<std::int64_t>(::time(nullptr)) - st.st_mtime;
  return age < 0 ? 0 : age;
}

}  // namespace parvonel::posix

#include "envelope/temp_file.h"

#include <exception>
#include <memory>

#include "base/error.h"
#include "base/byte_rules.h"

namespace parvonel {

namespace {

constexpr const char* kClaimText = "In use: a decoder has yet to read the file beside this one.\r\n";
// A run that dies while it takes a claim over leaves this behind; it is
// cleared after a minute.
constexpr std::int64_t kTakeoverSeconds = 60;
// Numbered names are looked at until this many in a row are unused.
constexpr int kUnusedRun = 16;

// Puts down a file holding `content` where nothing at all stands at
// `path`: true when this call did. Of runs trying at once, exactly one
// does.
bool PutDown(FileSystem& fs, const std::string& path, const std::string& content) {
  const std::unique_ptr<NewFile> file = fs.CreateNew({path, OnClash::kGiveUp});
  file->Write(content.data(), content.size());
  file->Close();
  return !file->PathTaken().empty();
}

bool ClaimEnded(FileSystem& fs, const std::string& file, const std::string& claim) {
  const auto age = fs.SecondsSinceWritten(claim);
  if (!age) return true;
  if (*age >= kClaimSeconds) return true;
  return *age >= kSettleSeconds && !fs.Exists(file);
}

// Claims `file` for this run: true when the run now holds it.
bool TakeClaim(FileSystem& fs, const std::string& file) {
  const std::string claim = ClaimName(file);
  if (PutDown(fs, claim, kClaimText)) return true;
  if (!ClaimEnded(fs, file, claim)) return false;
  // The claim has ended; of the runs that find so at once, only the one
  // that also creates the takeover mark replaces it.
  const std::string mark = claim + "-takeover";
  if (!PutDown(fs, mark, "")) {
    if (fs.SecondsSinceWritten(mark).value_or(0) >= kTakeoverSeconds) fs.Remove(mark);
    return false;
  }
  bool taken = false;
  try {
    if (ClaimEnded(fs, file, claim)) {
      fs.Remove(claim);
      taken = PutDown(fs, claim, kClaimText);
    }
  } catch (...) {
    fs.Remove(mark);
    throw;
  }
  fs.Remove(mark);
  return taken;
}

}  // namespace

std::string TemporaryFileName(const std::string& first, int n) {
  if (n <= 1) return first;
  const std::size_t dot = first.size() >= 4 ? first.size() - 4 : first.size();
  return first.substr(0, dot) + "-" + IntToStr(n) + first.substr(dot);
}

std::string ClaimName(const std::string& temporary_file) { return temporary_file + ".inuse"; }

TemporaryFile::TemporaryFile(App& app) : app_(app) {
  FileSystem& fs = app.pf.fs;
  const std::string first = app.TempPath();
  int unused = 0;
  for (int n = 1; n <= kMostTemporaryFiles; ++n) {
    const std::string file = TemporaryFileName(first, n);
    if (path_.empty()) {
      if (TakeClaim(fs, file)) path_ = file;
      continue;
    }
    // Chosen: clear away the numbered files no decoder needs any more.
    if (!fs.Exists(file) && !fs.Exists(ClaimName(file))) {
      if (++unused >= kUnusedRun) break;
      continue;
    }
    unused = 0;
    if (TakeClaim(fs, file)) {
      fs.Remove(file);
      fs.Remove(ClaimName(file));
    }
  }
  if (path_.empty()) {
    throw PlatformError("Cannot create file " + first + ": " + IntToStr(kMostTemporaryFiles) +
                        " temporary files are in use");
  }
  // The file stands from the claim on, so that its disappearance says that
  // a decoder took it.
  try {
    if (!fs.Exists(path_)) put_down_ = PutDown(fs, path_, "");
  } catch (...) {
    fs.Remove(ClaimName(path_));
    throw;
  }
}

TemporaryFile::~TemporaryFile() {
  if (handed_ || path_.empty()) return;
  try {
    // A file this run put down and never filled (the writing failed) goes.
    if (put_down_ && app_.pf.fs.LookUpPlainFile(path_).value_or(1) == 0) app_.pf.fs.Remove(path_);
    app_.pf.fs.Remove(ClaimName(path_));
  } catch (const std::exception&) {
    // The claim then ends by its age.
  }
}

}  // namespace parvonel

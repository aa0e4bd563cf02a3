// The temporary file a run hands to a decoder.
//
// Several runs may work at once (five files opened together from a file
// manager), and a decoder reads its file on its own time, after the run
// that started it may have ended. So a run takes the first of
// parvonel.tmp, parvonel-2.tmp, parvonel-3.tmp, ... that no decoder can
// still need, and holds it by a claim beside it (parvonel.tmp.inuse),
// created in one step that only one run can win. A claim ends:
//  - when the run hands the file to no decoder: the run removes it;
//  - when the file has gone: the decoder took it out of the way (the
//    shipped decoder does so as soon as it starts);
//  - kClaimSeconds after it was made: by then a decoder that reads the
//    file and exits, or one that passes it to an instance of itself that
//    is already running, has read it.
// A run that finds a claim ended takes the file over; numbered files
// whose claim has ended are removed by the next run that comes by.
#pragma once

#include <cstdint>
#include <string>

#include "state/app.h"

namespace parvonel {

inline constexpr std::int64_t kClaimSeconds = 600;
// A claim younger than this is never judged by its file being missing:
// the run that made it has not had the time to put the file down.
inline constexpr std::int64_t kSettleSeconds = 5;
// The most temporary files in use at once.
inline constexpr int kMostTemporaryFiles = 1000;

class TemporaryFile {
 public:
  // Claims a temporary file for this run (see above). Throws PlatformError
  // when none can be claimed.
  explicit TemporaryFile(App& app);
  // Ends the claim unless the file was handed to a decoder.
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& path() const { return path_; }
  // A decoder was started on the file: the claim stays until it ends.
  void Handed() { handed_ = true; }

 private:
  App& app_;
  std::string path_;
  bool handed_ = false;
  bool put_down_ = false;  // the file was created empty by this claim
};

// The name of the n-th temporary file (1: `first` itself, parvonel.tmp;
// n: parvonel-n.tmp) and of the claim on one.
std::string TemporaryFileName(const std::string& first, int n);
std::string ClaimName(const std::string& temporary_file);

}  // namespace parvonel

// The shipped decoder's engine on any input, writing into a real folder
// that holds a link to a file outside it, a user's file, a folder and a
// companion program under names a part may take. Whatever the input:
// nothing changes outside the folder, nothing there is replaced, and the
// folder ends up holding what it held plus the files announced as written,
// with no temporary file left.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "base/stream.h"
#include "extract/extractor.h"
#include "platform/posix/filesystem.h"
#include "platform/posix/text_rules.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Every entry below `root`, by name, as "link:target", "file:content",
// "folder" or "other".
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string name = e.path().lexically_relative(root).string();
    if (e.is_symlink()) {
      out[name] = "link:" + fs::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      out[name] = "file:" + ReadFile(e.path());
    } else if (e.is_directory()) {
      out[name] = "folder";
    } else {
      out[name] = "other";
    }
  }
  return out;
}

class MemoryInput : public InputStream {
 public:
  MemoryInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t Read(char* buf, std::size_t n) override {
    // Small, uneven reads: lines and groups are cut anywhere.
    n = std::min<std::size_t>({n, size_ - at_, static_cast<std::size_t>(1 + (at_ * 7919) % 4093)});
    std::memcpy(buf, data_ + at_, n);
    at_ += n;
    return n;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

class Announced : public extract::Report {
 public:
  void Written(const std::string& path, std::uint64_t size) override {
    if (!paths.insert(path).second) __builtin_trap();  // one file announced twice
    sizes[path] = size;
  }
  void Failed(const std::string&, const std::string&) override {}
  std::set<std::string> paths;
  std::map<std::string, std::uint64_t> sizes;
};

}  // namespace
}  // namespace parvonel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parvonel;
  char tmpl[] = "/tmp/parvonel-fuzz-extract-XXXXXX";
  if (!::mkdtemp(tmpl)) __builtin_trap();
  const fs::path root = tmpl;
  fs::create_directories(root / "out" / "dir.bin");
  fs::create_directories(root / "outside");
  WriteFile(root / "outside" / "victim", "keep");
  fs::create_symlink(root / "outside" / "victim", root / "out" / "x");
  fs::create_symlink(root / "outside" / "new", root / "out" / "n");
  WriteFile(root / "out" / "keep.bin", "the user's");
  WriteFile(root / "out" / "parvonel-extract", "#!/bin/sh\n");
  const auto outside_before = Snapshot(root / "outside");
  const auto out_before = Snapshot(root / "out");

  {
    posix::PosixFileSystem fs;
    posix::PosixTextRules rules;
    Announced report;
    extract::Options options;
    options.folder = (root / "out").string() + "/";
    options.max_depth = 12;
    extract::Extractor extractor(fs, rules, options, report);
    MemoryInput in(data, size);
    extractor.Run(in);

    if (Snapshot(root / "outside") != outside_before) __builtin_trap();
    const auto out_after = Snapshot(root / "out");
    // What stood there is there as it was.
    for (const auto& [name, what] : out_before) {
      const auto it = out_after.find(name);
      if (it == out_after.end() || it->second != what) __builtin_trap();
    }
    // Everything else is a plain file announced with its size, directly in
    // the folder.
    for (const auto& [name, what] : out_after) {
      if (out_before.count(name)) continue;
      const std::string path = options.folder + name;
      if (name.find('/') != std::string::npos || !report.paths.count(path)) __builtin_trap();
      if (what.rfind("file:", 0) != 0 || what.size() - 5 != report.sizes[path]) __builtin_trap();
    }
    if (report.paths.size() + out_before.size() != out_after.size()) __builtin_trap();
    if (Snapshot(root) .size() != out_after.size() + outside_before.size() + 2) __builtin_trap();
  }
  fs::remove_all(root);
  return 0;
}

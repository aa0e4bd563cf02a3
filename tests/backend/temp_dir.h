// A temporary folder for a backend test, removed with everything in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

namespace parvonel::testing {

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X's inside this buffer, so it has to be a writable string and not a
    // literal.
    std::string tmpl = (std::filesystem::temp_directory_path() / "parvonel-test-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    // A test may have taken permissions from the folder itself; without owner access remove_all
    // could not list or empty it. Errors go to ec, so the destructor does not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  // Two objects with one path_ would each remove the folder, the first while the other still uses
  // it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string p = *this / name;
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // the path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  static std::string Read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string path_;
};

}  // namespace parvonel::testing

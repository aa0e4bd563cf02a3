// The file-backed registry over real files in a temporary folder: the
// shipped defaults, a user's file imported over them, read afresh at every
// refresh, and the decoder discovery running on top of it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "decoders/discovery.h"
#include "base/error.h"
#include "platform/posix/registry_file.h"
#include "tests/fake/fake_platform.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;

// The files the registry reads, straight from the disk.
class DiskFiles : public FileSystem {
 public:
  // A folder or device gives nullopt just as a missing file does; Exists, which is true for a
  // folder, tells the two apart.
  std::optional<std::uint64_t> LookUpPlainFile(const std::string& path) override {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
  }
  std::unique_ptr<InputStream> OpenRead(const std::string& path) override {
    struct In : InputStream {
      std::ifstream f;
      // At the end of the file gcount gives the shorter count, and then 0, which serves as the end
      // mark.
      std::size_t Read(char* buf, std::size_t n) override {
        f.read(buf, static_cast<std::streamsize>(n));
        return static_cast<std::size_t>(f.gcount());
      }
    };
    auto in = std::make_unique<In>();
    in->f.open(path, std::ios::binary);
    // Failure to open has to surface as PlatformError, the type that the tests catch.
    if (!in->f) throw PlatformError("Cannot open " + path);
    return in;
  }
  // Reading the registry has no need to change the disk, so the calls that would do so throw
  // instead of passing unnoticed.
  std::unique_ptr<OutputStream> Create(const std::string&) override { throw PlatformError("not used"); }
  std::unique_ptr<NewFile> CreateNew(const NewFileSpec&) override { throw PlatformError("not used"); }
  bool Exists(const std::string& path) override { return access(path.c_str(), F_OK) == 0; }
  bool FolderExists(const std::string& path) override { return fs::is_directory(path); }
  void CreateFolder(const std::string&) override { throw PlatformError("not used"); }
  bool IsProgramFile(const std::string&) override { return false; }
  void Remove(const std::string&) override { throw PlatformError("not used"); }
  std::optional<std::int64_t> SecondsSinceWritten(const std::string&) override { return std::nullopt; }
};

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the unique name over the X's, so it needs a writable buffer, and it returns a
    // pointer into that buffer. The assignment to path_ copies the name before tmpl goes away.
    std::string tmpl = (fs::temp_directory_path() / "parvonel-reg-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempFolder() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void Write(const std::string& path, const std::string& text) {
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the next refresh reads it. Earlier content is replaced.
  std::ofstream(path, std::ios::binary) << text;
}

// Sets an environment variable for the length of a scope, or removes it when value is null, and
// puts the former state back afterwards, including the state of not being set. The name is kept as
// a pointer and must outlive the object; the tests pass literals.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied first because setenv may invalidate the pointer from getenv.
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

const std::string kShipped = std::string(PARVONEL_BIN_DIR) + "/parvonel.reg";
constexpr const char* kV5 = "Windows Registry Editor Version 5.00\r\n\r\n";

// DiscoverDecoders over the recording fake, with the file-backed registry
// in place of the fake one.
struct Discovery {
  // Later paths are imported over earlier ones, so the shipped defaults come before the user's
  // file.
  explicit Discovery(std::vector<std::string> paths) : registry(disk, std::move(paths)) {}
  // "" when it ran through, else the error text.
  std::string Run() {
    try {
      DiscoverDecoders(app);
    } catch (const PlatformError& e) {
      return e.what();
    }
    return "";
  }
  // The order of these members matters: registry is built on disk, platform refers to the fakes
  // and to registry, and app is built on platform. Members are initialised from top to bottom.
  fake::FakePlatform f;
  DiskFiles disk;
  posix::FileRegistry registry;
  Platform platform{f.window, f.fs, f.profile, registry, f.launcher, f.system, f.text};
  App app{platform};
};

TEST(RegistryFile, PathsBesideTheProgramAndInTheUsersConfig) {
  {
    ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(posix::RegistryFilePaths("/opt/p/parvonel"),
              (std::vector<std::string>{"/opt/p/parvonel.reg", "/cfg/parvonel/registry.reg"}));
    // Only the extension of the program's own name is replaced. A dot in the folder name, as in
    // p.d, must not be taken for one.
    EXPECT_EQ(posix::RegistryFilePaths("/opt/p.d/parvonel")[0], "/opt/p.d/parvonel.reg");
    EXPECT_EQ(posix::RegistryFilePaths("/opt/p/parvonel.bin")[0], "/opt/p/parvonel.reg");
  }
  ScopedEnv home("HOME", "/home/me");
  // Unset, empty and relative settings all fall back to .config under the home folder. The cast
  // gives the list a common element type, which nullptr beside string literals would not allow.
  for (const char* config : {static_cast<const char*>(nullptr), "", "relative/cfg"}) {
    ScopedEnv c("XDG_CONFIG_HOME", config);
    EXPECT_EQ(posix::RegistryFilePaths("/opt/p/parvonel")[1], "/home/me/.config/parvonel/registry.reg");
  }
}

// The defaults shipped beside the program name the extract script, which
// is shipped beside it too.
TEST(RegistryFile, ShippedDefaultsFindTheExtractScript) {
  Discovery d({kShipped});
  ASSERT_EQ(d.Run(), "");
  EXPECT_EQ(d.app.rs.ArchiverProg, "parvonel-extract");
  EXPECT_EQ(d.app.rs.AssocProg, "parvonel-extract");
  EXPECT_EQ(d.app.rs.ExtractDir, "/home/user/Desktop/parvonel/");
  // The name found through the registry must also belong to a file that can be run from the
  // program's folder.
  EXPECT_EQ(access((std::string(PARVONEL_BIN_DIR) + "/parvonel-extract").c_str(), X_OK), 0);
}

// Every edge case of the discovery, written as a user's file over the
// shipped defaults.
TEST(RegistryFile, DiscoveryOverAUsersFile) {
  // Pieces that the rows put together. Dropping the first character of ext and putting "[-" in
  // front turns its key line into a deletion of the same key.
  const std::string arc = "[HKEY_CURRENT_USER\\Software\\Quimbo\\Vostrel]\n";
  const std::string ext = "[HKEY_CURRENT_USER\\Software\\Quimbo\\Vostrel\\m_tbsExtract1]\n";
  const std::string eo = "[HKEY_CLASSES_ROOT\\EoDecompressor\\shell\\open\\command]\n";
  const std::string stuff = "[HKCR\\StuffItEncoded\\shell\\open\\command]\n";
  const std::string desk = "/home/user/Desktop/parvonel/";
  struct Case {
    const char* what;
    std::string user;
    // The defaults below let rows name only what differs. An empty extract_dir appears only in
    // rows that expect an error, where the results are not compared.
    std::string error = "";
    std::string extract_dir = "";
    std::string assoc = "parvonel-extract";
    std::string archiver = "parvonel-extract";
  };
  // The command is cut at a blank followed by the quoted %1, and what comes after is dropped:
  // '/eo/dec "%1" /x' gives /eo/dec, and with two blanks one of them stays. Without the quoted
  // placeholder the result is empty. An empty first class falls back to the second, but a first
  // class with a bare %1 does not. The folder is the user's only for choice 1 with a non-empty
  // path; a separator is added where it is missing, then parvonel/.
  const Case cases[] = {
      {"nothing of the user's", "", "", desk, "parvonel-extract", "parvonel-extract"},
      {"specified folder", ext + "\"m_rdbSpecifiedFolder\"=dword:1\n\"m_edtExtractDir\"=\"/data/out\"\n", "",
       "/data/out/parvonel/"},
      {"specified folder with its separator",
       ext + "\"m_rdbSpecifiedFolder\"=dword:00000001\n\"m_edtExtractDir\"=\"/data/out/\"\n", "",
       "/data/out/parvonel/"},
      {"folder choice 2", ext + "\"m_rdbSpecifiedFolder\"=dword:2\n\"m_edtExtractDir\"=\"/data/out\"\n", "", desk},
      {"specified without a folder", ext + "\"m_rdbSpecifiedFolder\"=dword:1\n", "", desk},
      {"specified, empty folder", ext + "\"m_rdbSpecifiedFolder\"=dword:1\n\"m_edtExtractDir\"=\"\"\n", "", desk},
      {"own archiver", arc + "@=\"\\\"/opt/my arc/arc\\\" -x\"\n", "", desk, "parvonel-extract",
       "\"/opt/my arc/arc\" -x"},
      {"no archiver key", "[-HKEY_CURRENT_USER\\Software\\Quimbo\\Vostrel]\n", "", desk, "parvonel-extract", ""},
      {"no subkey, choice in the archiver's key",
       "[-" + ext.substr(1) + arc + "\"m_rdbSpecifiedFolder\"=dword:1\n\"m_edtExtractDir\"=\"/arc/own\"\n", "",
       "/arc/own/parvonel/"},
      {"no subkey, no choice", "[-" + ext.substr(1), "Failed to get data for 'm_rdbSpecifiedFolder'"},
      {"choice removed", ext + "\"m_rdbSpecifiedFolder\"=-\n", "Failed to get data for 'm_rdbSpecifiedFolder'"},
      {"choice as text", ext + "\"m_rdbSpecifiedFolder\"=\"1\"\n", "Invalid data type for 'm_rdbSpecifiedFolder'"},
      {"archiver as raw bytes", arc + "@=hex:61,62\n", "Invalid data type for ''"},
      {"expandable command kept as it stands",
       arc + "@=hex(2):24,00,48,00,4f,00,4d,00,45,00,2f,00,61,00,00,00\n", "", desk, "parvonel-extract",
       "$HOME/a"},
      {"first class preferred", eo + "@=\"/eo/dec \\\"%1\\\" /x\"\n", "", desk, "/eo/dec"},
      {"first class empty", eo + "@=\"\"\n", "", desk},
      {"first class with a bare %1", eo + "@=\"/eo/dec %1\"\n", "", desk, ""},
      {"two blanks", eo + "@=\"/eo/dec  \\\"%1\\\"\"\n", "", desk, "/eo/dec "},
      {"second class without the placeholder", stuff + "@=\"/stuff/dec\"\n", "", desk, ""},
      {"no class at all", "[-HKEY_CLASSES_ROOT\\StuffItEncoded]\n", "", desk, ""},
  };
  TempFolder tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same file is overwritten for each row, and a new Discovery is built after it, so nothing
    // carries over.
    Write(tmp / "user.reg", kV5 + c.user);
    Discovery d({kShipped, tmp / "user.reg"});
    EXPECT_EQ(d.Run(), c.error);
    if (!c.error.empty()) continue;
    EXPECT_EQ(d.app.rs.ArchiverProg, c.archiver);
    EXPECT_EQ(d.app.rs.ExtractDir, c.extract_dir);
    EXPECT_EQ(d.app.rs.AssocProg, c.assoc);
  }
}

TEST(RegistryFile, ReadAfreshAtEveryRefresh) {
  TempFolder tmp;
  const std::string user = tmp / "user.reg";
  const std::string key = "Software\\Quimbo\\Vostrel";
  DiskFiles disk;
  posix::FileRegistry reg(disk, {kShipped, user});

  // A missing user's file is no error.
  reg.Refresh();
  EXPECT_EQ(reg.Value(RegistryRoot::CurrentUser, key, "")->data, std::string("parvonel-extract") + '\0');

  Write(user, std::string(kV5) + "[HKCU\\Software\\Quimbo\\Vostrel]\n@=\"/mine\"\n");
  // The file has changed but the old answer stands, since values come from what the last Refresh
  // read and not from the disk.
  EXPECT_EQ(reg.Value(RegistryRoot::CurrentUser, key, "")->data, std::string("parvonel-extract") + '\0');
  reg.Refresh();
  EXPECT_EQ(reg.Value(RegistryRoot::CurrentUser, key, "")->data, std::string("/mine") + '\0');

  // A bad file names itself and its line, and nothing of it is imported.
  Write(user, std::string(kV5) + "[HKCU\\Software\\Quimbo\\Vostrel]\n@=\"/half\"\n\"x\"=what\n");
  try {
    reg.Refresh();
    // Unlike FAIL, this does not leave the test, so the checks further down still run.
    ADD_FAILURE() << "no error";
  } catch (const PlatformError& e) {
    EXPECT_EQ(std::string(e.what()), "Registry file " + user +
                                         ", line 5: unknown value type; expected \"text\", dword:, hex:, "
                                         "hex(N): or -");
  }
  // The shipped file defines this key too, so its absence shows that a failed refresh does not
  // keep the earlier contents: neither /half nor the default is found.
  EXPECT_FALSE(reg.KeyExists(RegistryRoot::CurrentUser, key));

  fs::remove(user);
  // With the bad file gone the same object recovers; the earlier failure leaves no lasting mark.
  reg.Refresh();
  EXPECT_EQ(reg.Value(RegistryRoot::CurrentUser, key, "")->data, std::string("parvonel-extract") + '\0');

  // Without any file the registry is empty.
  posix::FileRegistry none(disk, {tmp / "a.reg", tmp / "b.reg"});
  none.Refresh();
  EXPECT_FALSE(none.KeyExists(RegistryRoot::CurrentUser, "Software"));
}

TEST(RegistryFile, UnreadableFilesNameThemselves) {
  TempFolder tmp;
  // The folder has the name of a registry file. It must be reported, unlike a missing file, which
  // is passed over.
  fs::create_directory(tmp / "folder.reg");
  DiskFiles disk;
  posix::FileRegistry folder(disk, {tmp / "folder.reg"});
  try {
    folder.Refresh();
    ADD_FAILURE() << "no error";
  } catch (const PlatformError& e) {
    EXPECT_EQ(std::string(e.what()), "Registry file " + (tmp / "folder.reg") + " is not a plain file");
  }

  fake::FakeFileSystem files;
  files.files["/r.reg"] = std::string(kV5);
  // The file exists but opening it fails. The expected message puts the registry's own text first
  // and the error of the file system after it.
  files.unreadable.insert("/r.reg");
  posix::FileRegistry unreadable(files, {"/r.reg"});
  try {
    unreadable.Refresh();
    ADD_FAILURE() << "no error";
  } catch (const PlatformError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot read the registry file /r.reg: Permission denied: /r.reg");
  }

  // Opening has to succeed again, or its error would come first and the failure during the read
  // would not be reached.
  files.unreadable.clear();
  files.fail_read_after["/r.reg"] = 10;
  try {
    // The same registry object is used again, so only the state of the fake files differs between
    // the two errors.
    unreadable.Refresh();
    ADD_FAILURE() << "no error";
  } catch (const PlatformError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot read the registry file /r.reg: Input/output error");
  }
}

}  // namespace
}  // namespace parvonel

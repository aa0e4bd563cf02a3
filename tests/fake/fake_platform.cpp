/*
 * Implements the recording fake of the platform, in which calls act on plain maps, sets and lists
 * that a test fills beforehand and reads afterwards. The file system is the shared core: its
 * streams and the profile hold a reference to it and change its public members directly. Bytes
 * written through a stream wait in that stream and reach the file map only when it is closed,
 * which is also where a new file settles its final name. Faults are looked up by path, some when a
 * stream is opened and others when it is closed. The window, registry, launcher, system and text
 * rules keep state of their own.
 */
#include "tests/fake/fake_platform.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/paths.h"
#include "base/settings.h"
#include "base/byte_rules.h"
#include "base/textfile.h"

namespace parvonel::fake {

namespace {

// Reads from its own copy of the content, so a file replaced or removed after OpenRead does not
// change what an open stream returns. It must be destroyed before the file system, because the
// destructor still counts down open_streams.
class FakeInput : public InputStream {
 public:
  FakeInput(FakeFileSystem& fs, std::string path, std::string data, std::size_t fail_after)
      : fs_(fs), path_(std::move(path)), data_(std::move(data)), fail_after_(fail_after) {
    ++fs_.open_streams;
  }
  ~FakeInput() override { --fs_.open_streams; }
  std::size_t Read(char* buf, std::size_t n) override {
    // The fault fires on the call after the allowed bytes are used up. With 8 bytes and a limit of
    // 5, reads of 4 give 4, then 1, then throw. A limit equal to the file's size throws where the
    // end would be reported; a larger one is never reached.
    if (at_ >= fail_after_) throw PlatformError("Input/output error");
    std::size_t take = std::min(n, data_.size() - at_);
    take = std::min(take, fail_after_ - at_);
    std::memcpy(buf, data_.data() + at_, take);
    at_ += take;
    // Counted per path, not per stream, so reading a file twice doubles the figure.
    fs_.bytes_read[path_] += take;
    return take;
  }

 private:
  FakeFileSystem& fs_;
  std::string path_;
  std::string data_;
  std::size_t fail_after_;
  std::size_t at_ = 0;
};

// Collects the bytes aside and puts them under the path at Close().
class FakeOutput : public OutputStream {
 public:
  FakeOutput(FakeFileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {
    ++fs_.open_streams;
    auto fail = fs_.fail_write_after.find(path_);
    // The limit is taken once, when the stream is opened; a fault set later does not reach this
    // stream.
    if (fail != fs_.fail_write_after.end()) fail_after_ = fail->second;
  }
  ~FakeOutput() override { --fs_.open_streams; }
  void Write(const char* data, std::size_t n) override {
    if (closed_) throw PlatformError("Cannot write file " + path_ + ": it is closed");
    // pending_ never grows past fail_after_, so the subtraction below cannot wrap. With a limit of
    // 10 and 8 bytes pending, a write of 5 takes 2 and throws; further non-empty writes take
    // nothing and throw again.
    if (pending_.size() + n > fail_after_) {
      pending_.append(data, fail_after_ - pending_.size());
      throw PlatformError("Cannot write file " + path_ + ": No space left on device");
    }
    pending_.append(data, n);
  }
  void Close() override { CloseAs(path_); }
  // Completes the file under `final_path`.
  void CloseAs(const std::string& final_path) {
    if (closed_) return;
    // Set before the faults are checked, so a failed close is final: a second one returns quietly,
    // and a later Write throws.
    closed_ = true;
    // Both faults go by the path the stream was opened with, not by final_path, so a test need not
    // know which numbered name will be chosen.
    if (fs_.fail_close.count(path_)) throw PlatformError("Cannot write file " + path_ + ": Input/output error");
    if (fs_.fail_rename.count(path_)) throw PlatformError("Cannot write file " + path_ + ": Permission denied");
    fs_.files[final_path] = std::move(pending_);
  }

 private:
  FakeFileSystem& fs_;
  std::string path_;
  std::string pending_;
  std::size_t fail_after_ = std::string::npos;
  bool closed_ = false;
};

// Writes through a FakeOutput opened under the path asked for, and picks the real name only in
// Close(). It carries two names: name_ is the one the file is stored under, shown_ the one
// reported to the caller.
class FakeNewFile : public NewFile {
 public:
  FakeNewFile(FakeFileSystem& fs, std::string path, std::string folder, std::string name,
              std::string shown, OnClash on_clash)
      : out_(fs, std::move(path)), fs_(fs), folder_(std::move(folder)), name_(std::move(name)),
        shown_(std::move(shown)), on_clash_(on_clash) {}
  void Write(const char* data, std::size_t n) override { out_.Write(data, n); }
  void Close() override {
    if (closed_) return;
    closed_ = true;
    // Tries numbers 0, 1, 2 and so on until a name is free; if those for 0 and 1 exist, the file
    // takes the one for 2. With kGiveUp, only number 0 is tried.
    for (unsigned n = 0;; ++n) {
      const std::string candidate = folder_ + NumberedName(name_, n);
      // Exists also sees folders and entries of not_plain, so these clash just as files do.
      if (fs_.Exists(candidate)) {
        // out_ is left unclosed, so its bytes are dropped, and taken_ stays empty, which tells the
        // caller that no name was taken.
        if (on_clash_ == OnClash::kGiveUp) return;
        continue;
      }
      out_.CloseAs(candidate);
      // An age left from an earlier file at this path would otherwise make the new one look old;
      // without an entry its age is 0.
      fs_.ages.erase(candidate);
      if (on_clash_ == OnClash::kGiveUp) fs_.marks_set.push_back(candidate);
      // Uses the same number as the stored name but the shown spelling, so when utf8_name was
      // given this path may not be a key of fs_.files.
      taken_ = folder_ + NumberedName(shown_, n);
      return;
    }
  }
  const std::string& PathTaken() const override { return taken_; }

 private:
  FakeOutput out_;
  FakeFileSystem& fs_;
  std::string folder_;
  std::string name_;
  std::string shown_;
  OnClash on_clash_;
  bool closed_ = false;
  std::string taken_;
};

}  // namespace

// --- file system

std::optional<std::uint64_t> FakeFileSystem::LookUpPlainFile(const std::string& path) {
  // Being listed as a folder or in not_plain wins over an entry in files under the same path.
  if (not_plain.count(path) || folders.count(path)) return std::nullopt;
  auto it = files.find(path);
  if (it == files.end()) return std::nullopt;
  return it->second.size();
}

std::unique_ptr<InputStream> FakeFileSystem::OpenRead(const std::string& path) {
  // Checked before the file is looked up, so a path listed here gives this error even when no file
  // exists. Refused opens are not added to opened_files.
  if (unreadable.count(path)) throw PlatformError("Permission denied: " + path);
  auto it = files.find(path);
  if (it == files.end()) throw PlatformError("No such file or directory: " + path);
  opened_files.push_back(path);
  auto fail = fail_read_after.find(path);
  const std::size_t after = fail == fail_read_after.end() ? std::string::npos : fail->second;
  return std::make_unique<FakeInput>(*this, path, it->second, after);
}

std::unique_ptr<OutputStream> FakeFileSystem::Create(const std::string& path) {
  if (unwritable.count(path)) throw PlatformError("Cannot create file " + path + ": Permission denied");
  // Recorded on opening, so the entry stays even if the stream later fails or is destroyed
  // unclosed.
  written_files.push_back(path);
  return std::make_unique<FakeOutput>(*this, path);
}

std::unique_ptr<NewFile> FakeFileSystem::CreateNew(const NewFileSpec& spec) {
  const std::string& path = spec.path;
  if (unwritable.count(path)) throw PlatformError("Cannot create file " + path + ": Permission denied");
  const std::size_t slash = path.find_last_of('/');
  // The folder keeps its slash so that it can be joined directly with a name: "/tmp/a.txt" splits
  // into "/tmp/" and "a.txt". Without a slash the folder is empty and the whole path is the name.
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string shown = path.substr(folder.size());
  std::string name = spec.utf8_name.empty() ? shown : spec.utf8_name;
  // Marks are recorded apart (marks_set), and only when set.
  if (spec.on_clash == OnClash::kNumber) written_files.push_back(folder + name);
  return std::make_unique<FakeNewFile>(*this, path, std::move(folder), std::move(name), std::move(shown),
                                       spec.on_clash);
}

std::string FakeFileSystem::Utf8NameOf(const std::string& path) {
  const auto it = utf8_names.find(path);
  return it == utf8_names.end() ? std::string() : it->second;
}

bool FakeFileSystem::Exists(const std::string& path) {
  return files.count(path) || folders.count(path) || not_plain.count(path);
}

bool FakeFileSystem::FolderExists(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // The path as given is tried too, for a folder that a test inserted with its trailing slash.
  return folders.count(p) || folders.count(path);
}

void FakeFileSystem::CreateFolder(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const std::size_t slash = p.find_last_of('/');
  // Only the last level is created. For "/home/user/out/" the parent is "/home/user", which must
  // already be in folders, spelled without a trailing slash. The root counts as present, and a
  // relative name without a slash has no parent to check.
  const std::string parent = slash == 0 ? "/" : p.substr(0, slash);
  if (slash != std::string::npos && parent != "/" && !folders.count(parent)) {
    throw PlatformError("Unable to create folder " + path + ": No such file or directory");
  }
  folders.insert(p);
  // Keeps the caller's spelling, trailing slash included, while folders holds the stripped one.
  // Creating an existing folder succeeds and is recorded again.
  created_folders.push_back(path);
}

bool FakeFileSystem::IsProgramFile(const std::string& path) { return programs.count(path) > 0; }

void FakeFileSystem::Remove(const std::string& path) {
  // Removing a missing file is no error and leaves no record.
  if (files.erase(path)) removed_files.push_back(path);
  ages.erase(path);
}

std::optional<std::int64_t> FakeFileSystem::SecondsSinceWritten(const std::string& path) {
  if (!files.count(path)) return std::nullopt;
  const auto it = ages.find(path);
  return it == ages.end() ? 0 : it->second;
}

// --- window

void FakeWindow::UserTypes(const std::string& line) {
  // A read-only memo swallows typing. Otherwise the modified mark is set, which the program's own
  // MemoAppend does not do.
  if (memo_read_only) return;
  memo_lines.Append(line);
  memo_modified = true;
}

void FakeWindow::ShowMessage(const std::string& text) {
  messages.push_back(text);
  events.push_back("message: " + text);
  // Runs after the message is recorded, so the callback already finds it in messages and events.
  if (on_message) on_message(text);
}

void FakeWindow::ShowError(const std::string& text) {
  errors.push_back(text);
  events.push_back("error: " + text);
}

void FakeWindow::SetCaption(const std::string& text) {
  caption = text;
  events.push_back("caption: " + text);
}

void FakeWindow::MakeVisible() {
  visible = true;
  events.push_back("visible");
}

void FakeWindow::Close() {
  closed = true;
  events.push_back("close");
}

void FakeWindow::EnableTimer() {
  timer_enabled = true;
  events.push_back("timer");
}

std::vector<std::string> FakeWindow::memo() const {
  std::vector<std::string> lines;
  for (int n = 0; n < memo_lines.LineCount(); ++n) lines.push_back(memo_lines.Line(n));
  return lines;
}

void FakeWindow::SetMemo(const std::vector<std::string>& lines, bool trailing_break) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Breaks go between lines, plus one at the end on request: "a" and "b" give "a\r\nb\r\n", or
    // "a\r\nb" without trailing_break. An empty list gives empty text either way.
    if (i) text += "\r\n";
    text += lines[i];
  }
  if (trailing_break && !lines.empty()) text += "\r\n";
  memo_lines.SetText(text);
}

void FakeWindow::MemoSetText(const std::string& text) {
  memo_lines.SetText(text);
  memo_modified = false;
}

// --- profile

std::string FakeProfile::ReadString(const std::string& path, const std::string& section,
                                    const std::string& key, const std::string& fallback) {
  auto it = fs_.files.find(path);
  // A missing and an unreadable file both yield the fallback, without an error; only an oversized
  // file throws.
  if (it == fs_.files.end() || fs_.unreadable.count(path)) return fallback;
  if (it->second.size() > kMaxSettingsFile) throw PlatformError("Settings file " + path + " is too large");
  auto value = ProfileFindValue(it->second, section, key);
  return value ? *value : fallback;
}

void FakeProfile::WriteString(const std::string& path, const std::string& section,
                              const std::string& key, const std::string& value) {
  if (fs_.unwritable.count(path)) throw PlatformError("Unable to write to " + path);
  auto it = fs_.files.find(path);
  const std::string old = it == fs_.files.end() ? std::string() : it->second;
  // Goes straight into the map without a stream, so the write, close and rename faults do not
  // apply here; only unwritable does. A missing file is built up from empty text.
  fs_.files[path] = ProfileSetValue(old, section, key, value);
  fs_.written_files.push_back(path);
}

// --- registry

std::map<std::string, FakeRegistry::Key>& FakeRegistry::Tree(RegistryRoot root) {
  return root == RegistryRoot::CurrentUser ? current_user : classes_root;
}

// The lookup itself creates the key. An existing key keeps its values, and parent keys are not
// added.
void FakeRegistry::AddKey(RegistryRoot root, const std::string& key) { Tree(root)[LowerAnsi(key)]; }

void FakeRegistry::SetString(RegistryRoot root, const std::string& key, const std::string& name,
                             const std::string& value) {
  SetRaw(root, key, name, kRegSz, value);
}

void FakeRegistry::SetDword(RegistryRoot root, const std::string& key, const std::string& name,
                            std::uint32_t value) {
  std::string data(4, '\0');
  // Lowest byte first, as Windows stores a DWORD: 0x0102 becomes the bytes 02 01 00 00.
  for (int i = 0; i < 4; ++i) data[static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  SetRaw(root, key, name, kRegDword, data);
}

void FakeRegistry::SetRaw(RegistryRoot root, const std::string& key, const std::string& name,
                          std::uint32_t type, const std::string& data) {
  // Creates the key if needed and replaces a value of the same name. Keys and names are stored in
  // their LowerAnsi form, which is what the lookups use, so a test that fills the maps directly
  // must use that form too.
  Tree(root)[LowerAnsi(key)].values[LowerAnsi(name)] = RegistryValue{type, data};
}

// Never creates a key, unlike Tree(root)[...], so asking about a key cannot make it exist.
FakeRegistry::Key* FakeRegistry::Find(RegistryRoot root, const std::string& key) {
  auto& tree = Tree(root);
  auto it = tree.find(LowerAnsi(key));
  return it == tree.end() ? nullptr : &it->second;
}

void FakeRegistry::Refresh() {
  // Counted before the throw, so failed refreshes are included.
  ++refreshes;
  if (refresh_error) throw PlatformError(*refresh_error);
}

bool FakeRegistry::KeyExists(RegistryRoot root, const std::string& key) {
  return Find(root, key) != nullptr;
}

std::optional<RegistryValue> FakeRegistry::Value(RegistryRoot root, const std::string& key,
                                                 const std::string& name) {
  Key* k = Find(root, key);
  if (!k) return std::nullopt;
  auto it = k->values.find(LowerAnsi(name));
  if (it == k->values.end()) return std::nullopt;
  return it->second;
}

// --- launcher

bool FakeLauncher::StartDecoder(const LaunchRequest& request, std::string* reason) {
  // Recorded before the failure check, so a test also sees the attempts that failed.
  started.push_back(request);
  if (fail) {
    if (reason) *reason = "No such file or directory";
    return false;
  }
  return true;
}

void FakeLauncher::OpenFolder(const std::string& path) { opened_folders.push_back(path); }

// --- system

std::string FakeSystem::Argument(int n) {
  // Arguments count from 1; number 0 gives an empty string, not the program's path, as does a
  // number past the end.
  if (n < 1 || n > static_cast<int>(args.size())) return std::string();
  return args[static_cast<std::size_t>(n - 1)];
}

std::string FakeSystem::DesktopDir() {
  if (!desktop) throw PlatformError("Cannot find the Desktop folder");
  return *desktop;
}

// --- text rules

std::string FakeTextRules::FromShiftJis(const std::string& sjis) {
  return sjis_to_system ? sjis_to_system(sjis) : sjis;
}

std::string FakeTextRules::FileNameToSystem(const std::string& name) {
  return name_to_system ? name_to_system(name) : name;
}

namespace {

// The UTF-8 text in characters.
std::vector<std::string> Utf8Chars(const std::string& utf8) {
  std::vector<std::string> out;
  for (char c : utf8) {
    // Bytes of the form 10xxxxxx continue the character before them: 61 C3 A9 splits into 61 and
    // C3 A9. The text is not validated; a continuation byte at the very start becomes an entry of
    // its own.
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80 && !out.empty()) {
      out.back().push_back(c);
    } else {
      out.emplace_back(1, c);
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> FakeTextRules::FromCharset(const std::string& charset,
                                                      const std::string& bytes) {
  std::optional<std::string> utf8 = CharsetToUtf8(charset, bytes);
  // An unknown charset stays nullopt; replacement by "_" happens only when a test has set holds.
  if (!utf8 || !holds) return utf8;
  std::string out;
  for (const std::string& c : Utf8Chars(*utf8)) out += holds(c) ? c : "_";
  return out;
}

bool FakeTextRules::CodePageHolds(const std::string& utf8) {
  if (!holds) return true;
  for (const std::string& c : Utf8Chars(utf8)) {
    if (!holds(c)) return false;
  }
  return true;
}

std::optional<std::string> FakeTextRules::CharsetToUtf8(const std::string& charset,
                                                        const std::string& bytes) {
  const std::string cs = LowerAnsi(charset);
  // Returned as they are, without checking that the bytes are valid in that charset.
  if (cs == "utf-8" || cs == "us-ascii") return bytes;
  if (cs != "iso-8859-1") return std::nullopt;
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      // ISO-8859-1 bytes equal their code points, so two UTF-8 bytes are enough from 0x80 up: E9
      // gives C3 (C0 with the top two bits, 3) and A9 (80 with the low six, 29).
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return out;
}

std::size_t FakeTextRules::FindChar(char c, const std::string& s) {
  return Pos(std::string(1, c), s);
}

std::string FakeTextRules::FileNamePart(const std::string& path) {
  return TextAfterLastOf(path, "/");
}

std::string FakeTextRules::LastNameComponent(const std::string& name) {
  // Unlike FileNamePart, this also splits at backslash and colon, so names written in the Windows
  // manner are cut as well.
  return TextAfterLastOf(name, "\\/:");
}

std::string FakeTextRules::ChangeExtension(const std::string& path, const std::string& ext) {
  return ReplaceExtension(path, ext, "/");
}

// --- the whole fake

FakePlatform::FakePlatform()
    : platform{window, fs, profile, registry, launcher, system, text},
      app(std::make_unique<App>(platform)) {
  // These match the defaults of FakeSystem: the folder of program_path, and the desktop with its
  // parent. "/opt" and "/home" are not listed, so CreateFolder for another folder directly under
  // them throws until a test adds them.
  fs.folders.insert("/opt/parvonel");
  fs.folders.insert("/home/user");
  fs.folders.insert("/home/user/Desktop");
}

}  // namespace parvonel::fake

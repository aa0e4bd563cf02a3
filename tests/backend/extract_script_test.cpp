// The extract script shipped beside the program, run on the files that the
// program hands to its decoders, with the real uudeview and unar. Every
// fixture is encoded here from a known original, and the decoded file must
// equal it byte for byte.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace parvonel {
namespace {

namespace fs = std::filesystem;

const std::string kScript = std::string(PARVONEL_BIN_DIR) + "/parvonel-extract";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Outcome {
  int status = -1;     // exit status, or -1 when it did not exit normally
  std::string output;  // stdout and stderr together
};

// Runs a program from an argument vector, stdin from /dev/null, in `cwd`,
// with the environment changed by `env` (a value of nullopt removes it).
Outcome Spawn(const std::vector<std::string>& args, const std::string& cwd,
          const std::map<std::string, std::optional<std::string>>& env = {}) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (!env.count(entry.substr(0, entry.find('=')))) env_strings.push_back(entry);
  }
  for (const auto& [name, value] : env) {
    if (value) env_strings.push_back(name + "=" + *value);
  }
  std::vector<char*> envp;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> arg_copy = args;
  std::vector<char*> argv;
  for (std::string& s : arg_copy) argv.push_back(s.data());
  argv.push_back(nullptr);

  const std::string out = cwd + "/.spawn-output";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  Outcome run;
  const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    run.output = "cannot start " + args[0];
    return run;
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  run.output = ReadAll(out);
  fs::remove(out);
  return run;
}

// --- encoders for the fixtures

std::string Base64Lines(const std::string& data) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string all;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    std::uint32_t v = 0;
    const std::size_t n = std::min<std::size_t>(3, data.size() - i);
    for (std::size_t k = 0; k < 3; ++k) {
      v = (v << 8) | (k < n ? static_cast<unsigned char>(data[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) all += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=';
  }
  std::string lines;
  for (std::size_t i = 0; i < all.size(); i += 76) lines += all.substr(i, 76) + "\r\n";
  return lines;
}

// Quoted-printable of a text with LF line ends and no empty lines.
std::string QuotedPrintableLines(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::string enc;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      const bool last = i + 1 == line.size();
      std::string piece;
      if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last)) {
        piece = static_cast<char>(c);
      } else {
        piece = {'=', kHex[c >> 4], kHex[c & 15]};
      }
      if (enc.size() + piece.size() > 75) {
        out += enc + "=\r\n";
        enc.clear();
      }
      enc += piece;
    }
    out += enc + "\r\n";
  }
  return out;
}

std::string Uuencode(const std::string& name, const std::string& data) {
  auto ch = [](std::uint32_t v) { return static_cast<char>(v == 0 ? '`' : v + 32); };
  std::string out = "begin 644 " + name + "\r\n";
  for (std::size_t i = 0; i < data.size(); i += 45) {
    const std::size_t n = std::min<std::size_t>(45, data.size() - i);
    std::string line(1, ch(static_cast<std::uint32_t>(n)));
    for (std::size_t k = 0; k < n; k += 3) {
      std::uint32_t v = 0;
      for (std::size_t j = 0; j < 3; ++j) {
        v = (v << 8) | (k + j < n ? static_cast<unsigned char>(data[i + k + j]) : 0u);
      }
      for (int j = 3; j >= 0; --j) line += ch((v >> (6 * j)) & 63);
    }
    out += line + "\r\n";
  }
  return out + "`\r\nend\r\n";
}

// BinHex 4.0 of a data fork: header, forks and CRCs, 0x90 escaped, six
// bits a character, 64 characters a line between colons.
std::string BinHexLines(const std::string& name, const std::string& data) {
  auto crc = [](const std::string& s) {
    std::uint16_t c = 0;
    for (unsigned char b : s) {
      c ^= static_cast<std::uint16_t>(b << 8);
      for (int i = 0; i < 8; ++i) c = (c & 0x8000) ? static_cast<std::uint16_t>((c << 1) ^ 0x1021) : static_cast<std::uint16_t>(c << 1);
    }
    return std::string{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
  };
  auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  std::string header = static_cast<char>(name.size()) + name + std::string(1, '\0') + "BINA????" +
                       std::string(2, '\0') + be32(static_cast<std::uint32_t>(data.size())) + be32(0);
  const std::string raw = header + crc(header) + data + crc(data) + crc("");
  std::string rle;
  for (char c : raw) {
    rle += c;
    if (c == '\x90') rle += '\0';
  }
  static const char* kAlphabet = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
  std::string enc = ":";
  std::uint32_t bits = 0;
  int held = 0;
  for (unsigned char c : rle) {
    bits = (bits << 8) | c;
    held += 8;
    while (held >= 6) enc += kAlphabet[(bits >> (held -= 6)) & 63];
  }
  if (held > 0) enc += kAlphabet[(bits << (6 - held)) & 63];
  enc += ':';
  std::string lines;
  for (std::size_t i = 0; i < enc.size(); i += 64) lines += enc.substr(i, 64) + "\r\n";
  return lines;
}

// The multipart envelope in which the program hands a bare base64 or
// quoted-printable body to its decoder.
std::string MimeEnvelope(const std::string& name, const std::string& encoding, const std::string& body) {
  return "Content-Type: multipart/mixed;\tboundary=\"ParvonelBoundary2001\"\r\n"
         "\r\n"
         "--ParvonelBoundary2001\r\n"
         "Content-Type: application/octet-stream;\r\n"
         "\t name=\"" + name + "\"\r\n"
         "Content-Transfer-Encoding: " + encoding + "\r\n"
         "Content-Disposition: attachment;\r\n"
         "\t filename=\"" + name + "\"\r\n"
         "\r\n" + body + "\r\n--ParvonelBoundary2001\r\n\r\n";
}

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  s[10] = s[11] = s[12] = '\x90';  // the byte BinHex must escape
  return s;
}

class ExtractScript : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "parvonel-extract-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The files in `folder`, by name.
  static std::map<std::string, std::string> Files(const std::string& folder) {
    std::map<std::string, std::string> files;
    if (!fs::is_directory(folder)) return files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = ReadAll(e.path().string());
    }
    return files;
  }
  std::string dir_;
};

TEST_F(ExtractScript, DecodesEachKindIntoTheExtractionFolder) {
  const std::string binary = RandomBytes(5000, 7);
  const std::string text =
      "Grüße aus Tōkyō: 添付ファイル\n"
      "a=b, 100% sure; trailing blank \n"
      "tab\tinside and a very long line that goes on and on past the seventy-six characters that one "
      "quoted-printable line may hold\n"
      "the end\n";
  ASSERT_EQ(Spawn({"mkdir", "zipsrc"}, dir_).status, 0);
  Write(Path("zipsrc/inner.bin"), binary);
  const Outcome zip = Spawn({"zip", "-q", "-X", "../archive.zip", "inner.bin"}, Path("zipsrc"));
  ASSERT_EQ(zip.status, 0) << "zip (Debian package zip) is needed: " << zip.output;

  struct Case {
    const char* what;
    std::string input;
    std::string name;
    std::string original;
  };
  const Case cases[] = {
      {"MIME envelope, base64", MimeEnvelope("att.bin", "base64", Base64Lines(binary)), "att.bin", binary},
      {"MIME envelope, quoted-printable",
       MimeEnvelope("notes.txt", "quoted-printable", QuotedPrintableLines(text)), "notes.txt", text},
      {"uuencode with its begin line", Uuencode("u.bin", binary), "u.bin", binary},
      {"uuencode of one line, and the rest of a mail after it",
       "\r\n" + Uuencode("small.bin", "tiny\x90") + "\r\n--b--\r\n\r\nbegin 644 not-this\r\n", "small.bin",
       "tiny\x90"},
      {"MIME envelope, base64 of one line", MimeEnvelope("s.bin", "base64", Base64Lines("ab")), "s.bin", "ab"},
      {"BinHex with its header line, as saved from a mail",
       "\r\n(This file must be converted with BinHex 4.0)\r\n\r\n" + BinHexLines("h.bin", binary) + "\r\n",
       "h.bin", binary},
      {"BinHex body under the header line the program adds",
       "(This file must be converted with BinHex 4.0)\r\n" + BinHexLines("h2.bin", binary), "h2.bin", binary},
      {"zip archive", ReadAll(Path("archive.zip")), "inner.bin", binary},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = Path("input" + std::to_string(n));
    const std::string out = Path("out" + std::to_string(n++) + "/not/yet");
    Write(input, c.input);
    const Outcome run = Spawn({kScript, input}, dir_, {{"PARVONEL_EXTRACT_DIR", out}});
    EXPECT_EQ(run.status, 0) << run.output;
    const auto files = Files(out);
    ASSERT_EQ(files.size(), 1u) << run.output;
    EXPECT_EQ(files.begin()->first, c.name);
    EXPECT_TRUE(files.begin()->second == c.original) << "decoded file differs from the original";
  }
}

TEST_F(ExtractScript, WithoutAFolderItUsesTheCurrentOne) {
  Write(Path("in.uu"), Uuencode("here.bin", "abc"));
  ASSERT_EQ(Spawn({"mkdir", "-p", "cwd"}, dir_).status, 0);
  const Outcome run = Spawn({kScript, Path("in.uu")}, Path("cwd"), {{"PARVONEL_EXTRACT_DIR", std::nullopt}});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Files(Path("cwd")), (std::map<std::string, std::string>{{"here.bin", "abc"}}));
}

TEST_F(ExtractScript, FileNamesThatLookLikeOptions) {
  Write(Path("-i.uu"), Uuencode("dash.bin", "xyz"));
  const Outcome run = Spawn({kScript, "-i.uu"}, dir_, {{"PARVONEL_EXTRACT_DIR", "-out"}});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Files(Path("-out")), (std::map<std::string, std::string>{{"dash.bin", "xyz"}}));
}

TEST_F(ExtractScript, SaysWhyItCannotGoOn) {
  Write(Path("in.uu"), Uuencode("x.bin", "abc"));
  Write(Path("plain"), "a file where a folder should be");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string extract_dir;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {"folder under a file", {kScript, Path("in.uu")}, Path("plain/out"), 1,
       "parvonel-extract: cannot create the extraction folder " + Path("plain/out")},
      {"missing input", {kScript, Path("gone.uu")}, Path("out"), 2,
       "parvonel-extract: " + Path("gone.uu") + ": no such file"},
      {"no argument", {kScript}, Path("out"), 2, "usage: parvonel-extract FILE"},
      {"two arguments", {kScript, Path("in.uu"), Path("in.uu")}, Path("out"), 2, "usage: parvonel-extract FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = Spawn(c.args, dir_, {{"PARVONEL_EXTRACT_DIR", c.extract_dir}});
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
  EXPECT_FALSE(fs::exists(Path("out")));
}

}  // namespace
}  // namespace parvonel

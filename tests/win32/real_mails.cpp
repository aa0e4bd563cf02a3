// Writes the real-mail round-trip table (tests/e2e/real_mail_cases.h) into
// a folder, for tests that run the Windows programs on it:
//
//   parvonel_real_mails.exe FOLDER
//
// FOLDER/caseNN.eml is each mail as the table has it (CR LF line ends),
// FOLDER/caseNN.K the bytes of its K-th expected file, and
// FOLDER/cases.json lists them:
//   [{"label": ..., "mail": "case01.eml",
//     "files": [{"name": <UTF-8>, "bytes": "case01.1", "text": <bool>}]}]
// where "text" marks a file that the program writes from a text part as it
// stands, whose line ends are the mail's.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/real_mail_cases.h"

namespace {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += ch;  // UTF-8 passes through as it is
    }
  }
  return out + "\"";
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: parvonel_real_mails FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder(argv[1]);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::string json = "[";
  int n = 0;
  for (const parvonel::real_mails::MailCase& c : parvonel::real_mails::Cases()) {
    char stem[16];
    std::snprintf(stem, sizeof stem, "case%02d", ++n);
    if (!WriteFile(folder / (std::string(stem) + ".eml"), c.mail)) {
      std::fprintf(stderr, "cannot write %s.eml\n", stem);
      return 1;
    }
    json += std::string(n > 1 ? ",\n " : "") + "{\"label\": " + JsonString(c.label) + ", \"mail\": \"" + stem +
            ".eml\", \"files\": [";
    int k = 0;
    for (const auto& [name, bytes] : c.files) {
      const std::string file = std::string(stem) + "." + std::to_string(++k);
      if (!WriteFile(folder / file, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return 1;
      }
      json += std::string(k > 1 ? ", " : "") + "{\"name\": " + JsonString(name) + ", \"bytes\": \"" + file +
              "\", \"text\": " + (c.text_files.count(name) ? "true" : "false") + "}";
    }
    json += "]}";
  }
  json += "]\n";
  if (!WriteFile(folder / "cases.json", json)) {
    std::fprintf(stderr, "cannot write cases.json\n");
    return 1;
  }
  return 0;
}

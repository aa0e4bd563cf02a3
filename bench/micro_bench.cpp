// Micro-benchmarks of the routines every byte of an input goes through:
// the line reader and writer, the byte scan, detection's first pass, the
// envelope copy and the mail conversion's body loop; and the shipped
// decoder's: each transfer-encoding decoder alone and its whole engine. Inputs are built in
// memory (fixed, no randomness from outside) and files live in an
// in-memory file system that neither copies an input on open nor keeps
// what is written, so the figures are the routines' own.
//
//   parvonel_micro_bench [--small] [Google Benchmark flags]
//
// --small runs every benchmark on inputs of 64 KiB instead of 16 MiB (the
// test script uses it so that the benchmarks keep building and running).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/detect.h"
#include "analysis/scan.h"
#include "base/textfile.h"
#include "envelope/decode_as.h"
#include "extract/codecs.h"
#include "extract/extractor.h"
#include "tests/fake/fake_platform.h"

namespace parvonel {
namespace {

std::size_t g_size = 16 << 20;
// Set when a benchmark found the routine did not do its job; the program
// then exits with 1, so a benchmark that has stopped measuring the right
// thing is noticed.
bool g_failed = false;

void Fail(benchmark::State& state, const char* what) {
  g_failed = true;
  state.SkipWithError(what);
}

// --- inputs

// A fixed pseudo-random sequence (a 64-bit LCG), so every run sees the
// same bytes.
class Lcg {
 public:
  std::uint32_t Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33);
  }

 private:
  std::uint64_t state_ = 20261216;
};

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// `size` bytes (rounded up to a line) of 76-character base64 lines, CR LF.
std::string Base64Body(std::size_t size) {
  Lcg rng;
  std::string out;
  out.reserve(size + 80);
  while (out.size() < size) {
    for (int i = 0; i < 76; ++i) out.push_back(kBase64Alphabet[rng.Next() % 64]);
    out += "\r\n";
  }
  return out;
}

std::string WholeMail(std::size_t size) {
  std::string mail =
      "From: a@example.org\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"b0\"\r\n\r\n"
      "--b0\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\nhello\r\n\r\n"
      "--b0\r\nContent-Type: application/octet-stream; name=\"d.bin\"\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\n";
  mail += Base64Body(size);
  mail += "--b0--\r\n";
  return mail;
}

// Many small base64 parts, every fourth one a named 7bit text part.
std::string ManyParts(std::size_t size) {
  const std::string line = Base64Body(78);
  std::string mail =
      "From: a@example.org\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"b0\"\r\n\r\n";
  for (int i = 0; mail.size() < size; ++i) {
    if (i % 4 == 3) {
      mail += "--b0\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\n";
      mail += "a line of text\r\nanother line of text\r\n";
      continue;
    }
    mail += "--b0\r\nContent-Type: application/octet-stream;\r\n\tname=\"f" + std::to_string(i) +
            ".bin\"\r\nContent-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment;\r\n\r\n";
    for (int k = 0; k < 20; ++k) mail += line;
  }
  mail += "--b0--\r\n";
  return mail;
}

// --- an in-memory file system for the routines over App

class ViewInput : public InputStream {
 public:
  explicit ViewInput(std::string_view data) : data_(data) {}
  std::size_t Read(char* buf, std::size_t n) override {
    const std::size_t take = std::min(n, data_.size() - at_);
    std::memcpy(buf, data_.data() + at_, take);
    at_ += take;
    return take;
  }

 private:
  std::string_view data_;
  std::size_t at_ = 0;
};

// Counts what is written and keeps none of it.
class CountingOutput : public OutputStream {
 public:
  explicit CountingOutput(std::size_t* count) : count_(count) {}
  void Write(const char*, std::size_t n) override { *count_ += n; }
  void Close() override {}

 private:
  std::size_t* count_;
};

// A new file that counts what is written and keeps none of it.
class CountingNewFile : public NewFile {
 public:
  CountingNewFile(std::size_t* count, std::string path) : count_(count), path_(std::move(path)) {}
  void Write(const char*, std::size_t n) override { *count_ += n; }
  void Close() override { taken_ = path_; }
  const std::string& PathTaken() const override { return taken_; }

 private:
  std::size_t* count_;
  std::string path_, taken_;
};

class MemoryFileSystem : public fake::FakeFileSystem {
 public:
  std::size_t written = 0;
  std::unique_ptr<NewFile> CreateNew(const NewFileSpec& spec) override {
    return std::make_unique<CountingNewFile>(&written, spec.path);
  }
  std::unique_ptr<InputStream> OpenRead(const std::string& path) override {
    return std::make_unique<ViewInput>(files.at(path));
  }
  std::unique_ptr<OutputStream> Create(const std::string&) override {
    return std::make_unique<CountingOutput>(&written);
  }
};

// An App over the fake platform with MemoryFileSystem, one input file and
// a known decoder.
struct Bench {
  explicit Bench(std::string input) {
    fs.files[kTarget] = std::move(input);
    fs.folders = {"/opt/parvonel", "/home/user", "/home/user/Desktop"};
    app.rs.TargetFile = kTarget;
    app.rs.DecodeProg = "/usr/bin/dec";
    app.rs.ExtractDir = "/home/user/Desktop/parvonel/";
    // The line ends of the Linux program.
    text.line_ends = LineEnds::kCrOrLf;
  }
  // Between iterations: the memo and the launcher's record start empty.
  void Clear() {
    window.MemoClear();
    launcher.started.clear();
  }
  std::size_t InputSize() const { return fs.files.at(kTarget).size(); }

  static constexpr const char* kTarget = "/data/input.txt";
  MemoryFileSystem fs;
  fake::FakeWindow window;
  fake::FakeProfile profile{fs};
  fake::FakeRegistry registry;
  fake::FakeLauncher launcher;
  fake::FakeSystem system;
  fake::FakeTextRules text;
  Platform platform{window, fs, profile, registry, launcher, system, text};
  App app{platform};
};

// --- the benchmarks

void ReadLines(benchmark::State& state) {
  const std::string body = Base64Body(g_size);
  std::string line;
  for (auto _ : state) {
    TextFile file;
    file.Reset(std::make_unique<ViewInput>(body), "body", LineEnds::kCrOrLf);
    std::size_t lines = 0;
    while (!file.Eof()) {
      file.ReadLine(line);
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void WriteLines(benchmark::State& state) {
  const std::string body = Base64Body(g_size);
  const std::vector<std::string> lines = SplitTextLines(body);
  std::size_t written = 0;
  for (auto _ : state) {
    TextFile file;
    file.Rewrite(std::make_unique<CountingOutput>(&written), "out");
    for (const std::string& line : lines) file.WriteLine(line);
    file.Close();
  }
  benchmark::DoNotOptimize(written);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void ByteScan(benchmark::State& state) {
  Bench b(Base64Body(4096));
  for (auto _ : state) benchmark::DoNotOptimize(IsBinaryFile(b.app));
}

// Detection of a bare body: its first pass reads every line looking for a
// header line that settles the matter; the second judges the preview.
void DetectFirstPass(benchmark::State& state) {
  Bench b(Base64Body(g_size));
  std::vector<std::string> preview = SplitTextLines(b.fs.files.at(Bench::kTarget).substr(0, 15 * 78));
  preview.resize(15);
  for (auto _ : state) {
    b.Clear();
    b.app.rs.EncodingCode = code::kUndetermined;
    DetermineEncoding(b.app, preview);
    b.app.rs.InFile.Close();
  }
  if (b.app.rs.EncodingCode != code::kBase64) Fail(state, "not detected as base64");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.InputSize()));
}

// The envelope around a bare base64 body: every line copied to the
// temporary file.
void EnvelopeCopy(benchmark::State& state) {
  Bench b(Base64Body(g_size));
  for (auto _ : state) {
    b.Clear();
    DecodeAs(b.app, code::kBase64);
  }
  if (b.launcher.started.empty()) Fail(state, "no decoder started");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.InputSize()));
}

// The mail conversion over `mail`: header scan, part headers, body loop.
void ConvertOver(benchmark::State& state, const std::string& mail) {
  Bench b(mail);
  b.app.rs.MailMode = true;
  for (auto _ : state) {
    b.Clear();
    DecodeAs(b.app, code::kMail);
  }
  if (b.app.rs.EncodingCode != code::kMailParts) Fail(state, "parts not converted");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.InputSize()));
}

void MailBodyLoop(benchmark::State& state) { ConvertOver(state, WholeMail(g_size)); }
void MailManyParts(benchmark::State& state) { ConvertOver(state, ManyParts(g_size)); }

// --- the shipped decoder's engine

// `size` bytes of quoted-printable text: words, an escape now and then,
// soft line breaks, as a mail program writes a text with accents.
std::string QuotedPrintableBody(std::size_t size) {
  Lcg rng;
  std::string out;
  out.reserve(size + 80);
  std::string line;
  while (out.size() < size) {
    const std::uint32_t r = rng.Next() % 16;
    if (r == 0) {
      line += "=C3=A9";
    } else if (r == 1) {
      line += ' ';
    } else {
      line.push_back(static_cast<char>('a' + r));
    }
    if (line.size() >= 72) {
      out += line + (rng.Next() % 2 ? "=\r\n" : "\r\n");
      line.clear();
    }
  }
  return out;
}

// `size` bytes of uuencoded lines of 45 bytes each.
std::string UuencodeBody(std::size_t size) {
  Lcg rng;
  std::string out;
  out.reserve(size + 80);
  while (out.size() < size) {
    out.push_back('M');
    for (int i = 0; i < 60; ++i) out.push_back(static_cast<char>(' ' + 1 + rng.Next() % 63));
    out += "\r\n";
  }
  return out;
}

std::vector<std::string_view> Lines(const std::string& body) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < body.size();) {
    const std::size_t end = body.find("\r\n", at);
    lines.push_back(std::string_view(body).substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The decoders on their own, a line at a time as the engine feeds them.
void DecodeBase64(benchmark::State& state) {
  const std::string body = Base64Body(g_size);
  const std::vector<std::string_view> lines = Lines(body);
  std::string out(body.size(), '\0');
  std::size_t n = 0;
  for (auto _ : state) {
    extract::Base64Decoder d;
    n = 0;
    for (std::string_view line : lines) n += d.Feed(line, out.data() + n);
    benchmark::DoNotOptimize(out.data());
  }
  if (n != lines.size() * 57) Fail(state, "not decoded");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void DecodeQuotedPrintable(benchmark::State& state) {
  const std::string body = QuotedPrintableBody(g_size);
  const std::vector<std::string_view> lines = Lines(body);
  std::string out;
  out.reserve(body.size());
  for (auto _ : state) {
    extract::QpDecoder d("\n");
    out.clear();
    for (std::string_view line : lines) d.Feed(line, true, out);
    benchmark::DoNotOptimize(out.data());
  }
  if (out.find("\xC3\xA9") == std::string::npos) Fail(state, "not decoded");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void DecodeUuencode(benchmark::State& state) {
  const std::string body = UuencodeBody(g_size);
  const std::vector<std::string_view> lines = Lines(body);
  std::string out(body.size(), '\0');
  std::uint64_t bad = 0;
  std::size_t n = 0;
  for (auto _ : state) {
    n = 0;
    for (std::string_view line : lines) n += extract::DecodeUuLine(line, extract::UuTable(), out.data() + n, &bad);
    benchmark::DoNotOptimize(out.data());
  }
  if (n != lines.size() * 45 || bad != 0) Fail(state, "not decoded");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

struct Quiet : extract::Report {
  void Written(const std::string&, std::uint64_t) override { ++written; }
  void Failed(const std::string&, const std::string&) override { ++failed; }
  int written = 0, failed = 0;
};

// The whole engine over a mail: line reader, the walk, the decoder, the
// file written.
void ExtractOver(benchmark::State& state, const std::string& mail, int files) {
  MemoryFileSystem fs;
  fake::FakeTextRules text;
  Quiet quiet;
  for (auto _ : state) {
    quiet = Quiet();
    extract::Options options;
    options.folder = "/out/";
    extract::Extractor x(fs, text, options, quiet);
    ViewInput in(mail);
    x.Run(in);
  }
  if (quiet.written != files || quiet.failed != 0) Fail(state, "not every file written");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * mail.size()));
}

void ExtractMail(benchmark::State& state) { ExtractOver(state, WholeMail(g_size), 1); }
void ExtractManyParts(benchmark::State& state) {
  const std::string mail = ManyParts(g_size);
  int parts = 0;
  for (std::size_t at = 0; (at = mail.find("name=\"f", at)) != std::string::npos; ++at) ++parts;
  ExtractOver(state, mail, parts);
}

// A message text sent in base64 that holds a uuencoded file: decoded,
// cut into lines again and read for the block.
std::string Base64Of(const std::string& data) {
  std::string out;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    std::uint32_t v = 0;
    const std::size_t n = std::min<std::size_t>(3, data.size() - i);
    for (std::size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? static_cast<unsigned char>(data[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kBase64Alphabet[(v >> (18 - 6 * k)) & 63] : '=';
    if ((i / 3 + 1) % 19 == 0) out += "\r\n";
  }
  return out + "\r\n";
}

void ExtractUuInBase64Text(benchmark::State& state) {
  const std::string text = "Hello,\r\n\r\nbegin 644 u.bin\r\n" + UuencodeBody(g_size * 3 / 4) + "`\r\nend\r\n";
  const std::string mail =
      "From: a@example.org\r\nMIME-Version: 1.0\r\n"
      "Content-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
      Base64Of(text);
  ExtractOver(state, mail, 1);
}

}  // namespace
}  // namespace parvonel

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--small") == 0) {
      parvonel::g_size = 64 << 10;
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  using benchmark::RegisterBenchmark;
  RegisterBenchmark("TextFile/ReadLine", parvonel::ReadLines)->Unit(benchmark::kMillisecond);
  RegisterBenchmark("TextFile/WriteLine", parvonel::WriteLines)->Unit(benchmark::kMillisecond);
  RegisterBenchmark("Scan/IsBinaryFile", parvonel::ByteScan);
  RegisterBenchmark("Detect/FirstPass", parvonel::DetectFirstPass)->Unit(benchmark::kMillisecond);
  RegisterBenchmark("Envelope/Base64Copy", parvonel::EnvelopeCopy)->Unit(benchmark::kMillisecond);
  RegisterBenchmark("Mail/BodyLoop", parvonel::MailBodyLoop)->Unit(benchmark::kMillisecond);
  RegisterBenchmark("Mail/ManyParts", parvonel::MailManyParts)->Unit(benchmark::kMillisecond);
  RegisterBenchmark("Decode/Base64", parvonel::DecodeBase64)->Unit(benchmark::kMillisecond);
  RegisterBenchmark("Decode/QuotedPrintable", parvonel::DecodeQuotedPrintable)->Unit(benchmark::kMillisecond);
  RegisterBenchmark("Decode/Uuencode", parvonel::DecodeUuencode)->Unit(benchmark::kMillisecond);
  RegisterBenchmark("Extract/Mail", parvonel::ExtractMail)->Unit(benchmark::kMillisecond);
  RegisterBenchmark("Extract/ManyParts", parvonel::ExtractManyParts)->Unit(benchmark::kMillisecond);
  RegisterBenchmark("Extract/UuInBase64Text", parvonel::ExtractUuInBase64Text)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return parvonel::g_failed ? 1 : 0;
}

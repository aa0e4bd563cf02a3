/*
 * Reads a registry file into a list of operations and replays such a list on an in-memory tree of
 * keys and values. Parse builds a Parser, whose constructor decodes the bytes and cuts them into
 * lines; Run then walks the lines once, and KeyLine and ValueLine append operations in file order.
 * They share the line number and the current key, so a value belongs to the key line above it. A
 * syntax error throws, so the caller gets the whole list or none. Tree::Apply and the lookups both
 * go through NormaliseKey, so they agree on how a key is spelled.
 */
#include "platform/posix/reg_format.h"

#include <cstdint>

#include "base/byte_rules.h"
#include "base/error.h"

namespace parvonel::reg_format {

namespace {

constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-16LE to UTF-8. A lone surrogate or a stray last byte becomes U+FFFD
// rather than an error: the value is the user's data, not the file's syntax.
std::string Utf16LeToUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  const std::size_t units = in.size() / 2;
  auto unit = [&](std::size_t i) -> std::uint32_t {
    return static_cast<unsigned char>(in[2 * i]) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(in[2 * i + 1])) << 8);
  };
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const std::uint32_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    // Only this one unit is replaced. The unit after a lone high surrogate has not been consumed
    // and is decoded on its own in the next round.
    AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
  }
  if (in.size() % 2 != 0) AppendUtf8(out, 0xFFFD);
  return out;
}

// 1 to 8 hex digits as a 32-bit number.
bool ParseHex32(std::string_view s, std::uint32_t* out) {
  // Eight digits fill 32 bits exactly, so the shift below cannot lose any. On failure *out is left
  // as it was.
  if (s.empty() || s.size() > 8) return false;
  std::uint32_t v = 0;
  for (char c : s) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  *out = v;
  return true;
}

// Good for one Run, which moves the operations out. The lines are views into text_, so text_ must
// not change, nor the object be copied or moved, once SplitLines has run.
class Parser {
 public:
  Parser(std::string_view bytes, const std::string& file_name) : file_(file_name) {
    Decode(bytes);
    SplitLines();
  }

  // The first line that is neither blank nor a comment must be one of the two headers, compared
  // exactly. The loop uses the member line_ as its counter because HexList moves it past
  // continuation lines, which are then not read a second time here.
  std::vector<Op> Run() {
    bool header = false;
    for (line_ = 0; line_ < lines_.size(); ++line_) {
      const std::string_view text = TrimBlanks(lines_[line_]);
      if (text.empty() || text.front() == ';') continue;
      if (!header) {
        if (text == kHeader5) {
          version5_ = true;
        } else if (text != kHeader4) {
          Fail("the file does not begin with \"" + std::string(kHeader5) + "\" or \"" +
               std::string(kHeader4) + "\"");
        }
        header = true;
      } else if (text.front() == '[') {
        KeyLine(text);
      } else if (text.front() == '@' || text.front() == '"') {
        ValueLine(text);
      } else {
        Fail("this line is neither a key, a value nor a comment");
      }
    }
    return std::move(ops_);
  }

 private:
  [[noreturn]] void Fail(const std::string& reason) const {
    throw PlatformError("Registry file " + file_ + ", line " + IntToStr(static_cast<long long>(line_ + 1)) +
                        ": " + reason);
  }

  // A byte order mark is dropped, since left in place it would keep the first line from matching a
  // header. Bytes without a mark are taken as they are.
  void Decode(std::string_view bytes) {
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
      text_ = Utf16LeToUtf8(bytes.substr(2));
    } else if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
      line_ = 0;
      Fail("UTF-16 big-endian files are not read; save it as UTF-8 or UTF-16LE");
    } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
      text_ = std::string(bytes.substr(3));
    } else {
      text_ = std::string(bytes);
    }
  }

  // Lines end at CR LF, LF or CR, so files from any system read alike.
  void SplitLines() {
    std::string_view rest = text_;
    while (!rest.empty()) {
      const std::size_t end = rest.find_first_of("\r\n");
      if (end == std::string_view::npos) {
        lines_.push_back(rest);
        break;
      }
      lines_.push_back(rest.substr(0, end));
      std::size_t next = end + 1;
      // CR LF counts as one line end. Taken as two, it would put an empty line after each real
      // one, which would break hex continuations and double the line numbers in error texts.
      if (rest[end] == '\r' && next < rest.size() && rest[next] == '\n') ++next;
      rest.remove_prefix(next);
    }
  }

  // Splits "[-HKCU\Software\X]" into the deletion mark, the root name up to the first backslash
  // and the path after it. Only the last character is checked for "]", so a key name may itself
  // hold brackets.
  void KeyLine(std::string_view text) {
    if (text.back() != ']') Fail("a key line must end with \"]\"");
    std::string_view inner = text.substr(1, text.size() - 2);
    const bool del = !inner.empty() && inner.front() == '-';
    if (del) inner.remove_prefix(1);
    const std::size_t sep = inner.find('\\');
    const std::string_view root_name = inner.substr(0, sep);
    std::string_view path = sep == std::string_view::npos ? std::string_view() : inner.substr(sep + 1);

    bool known = true;
    RegistryRoot root = RegistryRoot::CurrentUser;
    if (EqualsNoCase(root_name, "HKEY_CURRENT_USER") || EqualsNoCase(root_name, "HKCU")) {
      root = RegistryRoot::CurrentUser;
    } else if (EqualsNoCase(root_name, "HKEY_CLASSES_ROOT") || EqualsNoCase(root_name, "HKCR")) {
      root = RegistryRoot::ClassesRoot;
    } else if (EqualsNoCase(root_name, "HKEY_LOCAL_MACHINE") || EqualsNoCase(root_name, "HKLM") ||
               EqualsNoCase(root_name, "HKEY_USERS") || EqualsNoCase(root_name, "HKU") ||
               EqualsNoCase(root_name, "HKEY_CURRENT_CONFIG") || EqualsNoCase(root_name, "HKCC")) {
      known = false;
    } else {
      Fail("unknown root key \"" + std::string(root_name) + "\"");
    }
    // Normalising first also catches "[-HKCU\]", whose path is only separators.
    if (del && NormaliseKey(path).empty()) Fail("a root key cannot be deleted");

    // Values that follow a deletion or a key of another root are read for
    // their syntax and dropped.
    in_key_ = known && !del;
    seen_key_ = true;
    // root_ and key_ still name the previous key here; in_key_ is false, so no value is filed
    // under it.
    if (!known) return;
    Op op;
    op.kind = del ? Op::kDeleteKey : Op::kAddKey;
    op.root = root;
    op.key = std::string(path);
    op.line = line_ + 1;
    ops_.push_back(op);
    root_ = root;
    key_ = op.key;
  }

  // A double-quoted text starting at s[*at] == '"', with \\ and \" escapes.
  std::string Quoted(std::string_view s, std::size_t* at, const char* what) {
    std::string out;
    // On return *at stands just past the closing quote, so the caller can check what follows. A
    // backslash as the last character leaves the loop and is reported as a missing quote.
    std::size_t i = *at + 1;
    for (; i < s.size(); ++i) {
      const char c = s[i];
      if (c == '"') {
        *at = i + 1;
        return out;
      }
      if (c == '\\') {
        if (i + 1 >= s.size()) break;
        const char n = s[++i];
        if (n != '\\' && n != '"') {
          Fail(std::string("unknown escape \"\\") + n + "\" in the " + what +
               " (a backslash is written \\\\)");
        }
        out += n;
      } else {
        out += c;
      }
    }
    Fail(std::string("the ") + what + " has no closing double quote");
  }

  // What may follow a complete value: blanks and a comment.
  void End(std::string_view rest) {
    rest = TrimBlanks(rest);
    if (!rest.empty() && rest.front() != ';') {
      Fail("unexpected text after the value: \"" + std::string(rest) + "\"");
    }
  }

  void ValueLine(std::string_view text) {
    // HexList may move line_ further down, while the operation is to carry the line its name
    // stands on.
    const std::size_t start_line = line_;
    std::size_t at = 0;
    std::string name;
    if (text.front() == '@') {
      // The name stays empty, so @ and "" both mean the key's default value.
      at = 1;
    } else {
      name = Quoted(text, &at, "value name");
    }
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at >= text.size() || text[at] != '=') Fail("\"=\" expected after the value name");
    ++at;
    while (at < text.size() && IsBlank(text[at])) ++at;
    const std::string_view data = text.substr(at);

    Op op;
    op.kind = Op::kSetValue;
    op.root = root_;
    op.key = key_;
    op.name = name;
    op.line = start_line + 1;

    if (!data.empty() && data.front() == '-') {
      End(data.substr(1));
      op.kind = Op::kDeleteValue;
    } else if (!data.empty() && data.front() == '"') {
      std::size_t p = 0;
      op.value.type = kRegSz;
      op.value.data = Quoted(data, &p, "text");
      // The terminating NUL is part of the data, as it is in the hex form: under the version 5
      // header, hex(1):41,00,00,00 also ends up as "A" and a NUL.
      op.value.data += '\0';
      End(data.substr(p));
    } else if (data.size() >= 6 && EqualsNoCase(data.substr(0, 6), "dword:")) {
      std::string_view digits = data.substr(6);
      const std::size_t semi = digits.find(';');
      digits = TrimBlanks(digits.substr(0, semi));
      std::uint32_t v = 0;
      if (!ParseHex32(digits, &v)) Fail("a dword value takes 1 to 8 hex digits");
      op.value.type = kRegDword;
      // Stored lowest byte first: dword:00000102 becomes 02 01 00 00.
      for (int i = 0; i < 4; ++i) op.value.data += static_cast<char>((v >> (8 * i)) & 0xFF);
    } else if (data.size() >= 3 && EqualsNoCase(data.substr(0, 3), "hex")) {
      std::size_t p = 3;
      std::uint32_t type = kRegBinary;
      if (p < data.size() && data[p] == '(') {
        const std::size_t close = data.find(')', p);
        // The type number is hexadecimal too: hex(b) is type 11. Without parentheses the type
        // stays kRegBinary.
        if (close == std::string_view::npos || !ParseHex32(data.substr(p + 1, close - p - 1), &type)) {
          Fail("hex(N): takes a type number of 1 to 8 hex digits");
        }
        p = close + 1;
      }
      if (p >= data.size() || data[p] != ':') Fail("\":\" expected after hex");
      op.value.type = type;
      op.value.data = HexList(data.substr(p + 1));
      const bool utf16 = type == kRegSz || type == kRegExpandSz || type == kRegMultiSz;
      // Text types are held as UTF-8 in the tree. Under the older header the bytes are not taken
      // for UTF-16 and stay as listed.
      if (utf16 && version5_) op.value.data = Utf16LeToUtf8(op.value.data);
    } else {
      Fail("unknown value type; expected \"text\", dword:, hex:, hex(N): or -");
    }
    if (!seen_key_) {
      // Names the line where the value begins, not the last line of its hex list.
      line_ = start_line;
      Fail("a value before the first key line");
    }
    if (in_key_) ops_.push_back(op);
  }

  // Comma-separated bytes of two hex digits; a line that ends in a
  // backslash goes on on the next line. Leaves line_ on the last line used.
  std::string HexList(std::string_view s) {
    std::string bytes;
    for (;;) {
      s = TrimBlanks(s);
      bool more = false;
      // The backslash must go before the tokens are read, or it would be taken for part of the
      // last byte.
      if (!s.empty() && s.back() == '\\') {
        more = true;
        s = TrimBlanks(s.substr(0, s.size() - 1));
      } else if (const std::size_t semi = s.find(';'); semi != std::string_view::npos) {
        s = TrimBlanks(s.substr(0, semi));
      }
      while (!s.empty()) {
        const std::size_t comma = s.find(',');
        const std::string_view tok = TrimBlanks(s.substr(0, comma));
        std::uint32_t b = 0;
        // ParseHex32 takes up to eight digits, so the length is checked here, or the cast below
        // would cut the number down. A single digit passes, but an empty item, as in "01,,02",
        // does not.
        if (tok.size() > 2 || !ParseHex32(tok, &b)) {
          Fail("\"" + std::string(tok) + "\" is not a byte of two hex digits");
        }
        bytes += static_cast<char>(b);
        if (comma == std::string_view::npos) break;
        s.remove_prefix(comma + 1);
        // A comma may stand last, before the continuation or the line end.
        if (TrimBlanks(s).empty()) break;
      }
      if (!more) return bytes;
      if (line_ + 1 >= lines_.size()) Fail("the hex list goes on past the end of the file");
      // Moving line_ itself makes an error in a continuation line name that line.
      s = lines_[++line_];
    }
  }

  std::string file_;
  std::string text_;
  std::vector<std::string_view> lines_;
  // Counted from 0; error texts and Op::line add 1.
  std::size_t line_ = 0;
  bool version5_ = false;
  bool seen_key_ = false;
  // False after a deletion or a key of a root that is not kept; ValueLine then checks the value
  // but adds no operation.
  bool in_key_ = false;
  RegistryRoot root_ = RegistryRoot::CurrentUser;
  std::string key_;
  std::vector<Op> ops_;
};

}  // namespace

// Drops empty parts and puts the others through LowerAnsi, so a leading, doubled or trailing
// backslash makes no difference: "\Software\\Foo\" gives "software\foo". A path of separators
// alone gives an empty text.
std::string NormaliseKey(std::string_view key) {
  std::string out;
  std::size_t i = 0;
  while (i < key.size()) {
    const std::size_t sep = key.find('\\', i);
    const std::size_t end = sep == std::string_view::npos ? key.size() : sep;
    if (end > i) {
      if (!out.empty()) out += '\\';
      out += LowerAnsi(key.substr(i, end - i));
    }
    i = end + 1;
  }
  return out;
}

std::vector<Op> Parse(std::string_view bytes, const std::string& file_name) {
  return Parser(bytes, file_name).Run();
}

// Operations take effect strictly in order, on top of what the tree already holds, so a key
// deleted and then added again ends up with only the values set after the deletion.
void Tree::Apply(const std::vector<Op>& ops) {
  for (const Op& op : ops) {
    Keys& keys = Of(op.root);
    const std::string path = NormaliseKey(op.key);
    switch (op.kind) {
      case Op::kAddKey:
      case Op::kSetValue: {
        // A key brings its parents into being, as in the registry.
        for (std::size_t sep = path.find('\\'); sep != std::string::npos; sep = path.find('\\', sep + 1)) {
          // Creates the parent if it is missing and leaves an existing one with its values. For
          // "a\b\c" this makes "a" and "a\b".
          keys[path.substr(0, sep)];
        }
        Key& key = keys[path];
        if (op.kind == Op::kSetValue) key.values[LowerAnsi(op.name)] = op.value;
        break;
      }
      case Op::kDeleteKey: {
        const std::string prefix = path + '\\';
        // The key and its subkeys need not be neighbours: "a b" sorts between "a" and "a\c",
        // because a blank comes before a backslash. Such a key is stepped over, and the walk ends
        // at the first one that no longer begins with the path.
        for (auto it = keys.lower_bound(path); it != keys.end();) {
          if (it->first == path || StartsWith(it->first, prefix)) {
            it = keys.erase(it);
          } else if (it->first > path && !StartsWith(it->first, path)) {
            break;
          } else {
            ++it;
          }
        }
        break;
      }
      case Op::kDeleteValue: {
        // Looked up with find, since indexing would create the key just to delete a value from it.
        auto it = keys.find(path);
        if (it != keys.end()) it->second.values.erase(LowerAnsi(op.name));
        break;
      }
    }
  }
}

bool Tree::KeyExists(RegistryRoot root, const std::string& key) const {
  const std::string path = NormaliseKey(key);
  const Keys& keys = Of(root);
  return keys.find(path) != keys.end();
}

// nullopt stands for a missing key as well as a missing value; KeyExists tells the two apart. An
// empty name asks for the default value.
std::optional<RegistryValue> Tree::Value(RegistryRoot root, const std::string& key,
                                         const std::string& name) const {
  const Keys& keys = Of(root);
  const auto it = keys.find(NormaliseKey(key));
  if (it == keys.end()) return std::nullopt;
  const auto v = it->second.values.find(LowerAnsi(name));
  if (v == it->second.values.end()) return std::nullopt;
  return v->second;
}

}  // namespace parvonel::reg_format

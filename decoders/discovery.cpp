#include "decoders/discovery.h"

#include "base/byte_rules.h"
#include "decoders/registry_reader.h"

namespace parvonel {

namespace {

constexpr const char* kArchiverKey = "\\Software\\Quimbo\\Vostrel";
constexpr const char* kExtractKey = "\\Software\\Quimbo\\Vostrel\\m_tbsExtract1";
constexpr const char* kFirstBinHexClass = "\\EoDecompressor\\shell\\open\\command";
constexpr const char* kSecondBinHexClass = "\\StuffItEncoded\\shell\\open\\command";
constexpr const char* kFilePlaceholder = "\"%1\"";

}  // namespace

void DiscoverDecoders(App& app) {
  RunState& rs = app.rs;
  app.pf.registry.Refresh();
  RegistryReader reg(app.pf.registry);
  reg.SetRoot(RegistryRoot::CurrentUser);

  rs.ExtractDir.clear();
  if (reg.OpenKey(kArchiverKey)) {
    rs.ArchiverProg = reg.ReadString("");
    // When the subkey is missing the archiver's own key stays current, so
    // the two reads below look there instead.
    reg.OpenKey(kExtractKey);
    if (reg.ReadInteger("m_rdbSpecifiedFolder") == 1) {
      rs.ExtractDir = reg.ReadString("m_edtExtractDir");
    }
  } else {
    rs.ArchiverProg.clear();
  }

  if (rs.ExtractDir.empty()) rs.ExtractDir = GetDesktopDir(app);
  const char sep = app.pf.text.Separator();
  if (rs.ExtractDir.empty() || rs.ExtractDir.back() != sep) rs.ExtractDir += sep;
  const std::string program = app.pf.text.FileNamePart(app.pf.system.ProgramPath());
  const std::size_t dot = Pos(".", program);
  rs.ExtractDir += (dot == 0 ? program : Copy(program, 1, dot - 1)) + sep;

  reg.SetRoot(RegistryRoot::ClassesRoot);
  reg.OpenKey(kFirstBinHexClass);
  rs.AssocProg = reg.ReadString("");
  // The fallback looks at the uncut command: a first class whose command
  // lacks "%1" still keeps the second one out.
  if (rs.AssocProg.empty()) {
    reg.OpenKey(kSecondBinHexClass);
    rs.AssocProg = reg.ReadString("");
  }
  // Drop "%1", the character before it and everything after it.
  const std::size_t p = Pos(kFilePlaceholder, rs.AssocProg);
  rs.AssocProg = p > 2 ? Copy(rs.AssocProg, 1, p - 2) : std::string();
  reg.CloseKey();
}

std::string GetDesktopDir(App& app) { return app.pf.system.DesktopDir(); }

}  // namespace parvonel

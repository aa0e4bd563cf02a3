// The registry-file reader on any bytes: it reads them or refuses them
// with its error, never anything else, and what it reads applies to a tree
// whose values read back as the last statement for them set them.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "base/error.h"
#include "platform/posix/reg_format.h"

using namespace parvonel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<reg_format::Op> ops;
  try {
    ops = reg_format::Parse(bytes, "fuzz.reg");
  } catch (const PlatformError&) {
    return 0;
  }
  reg_format::Tree tree;
  tree.Apply(ops);
  // Each value set and never deleted or replaced afterwards reads back.
  std::map<std::tuple<int, std::string, std::string>, std::size_t> last;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const auto& op = ops[i];
    if (op.kind == reg_format::Op::kDeleteKey) {
      last.clear();  // a deletion may take any key below it
      continue;
    }
    if (op.kind == reg_format::Op::kAddKey) continue;
    auto& name = op.name;
    std::string low = name;
    for (char& c : low) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    last[{static_cast<int>(op.root), reg_format::NormaliseKey(op.key), low}] = i;
  }
  for (const auto& [where, i] : last) {
    const auto& op = ops[i];
    const auto value = tree.Value(op.root, op.key, op.name);
    if (op.kind == reg_format::Op::kDeleteValue) {
      if (value) __builtin_trap();
    } else {
      if (!value || value->type != op.value.type || value->data != op.value.data) __builtin_trap();
      if (!tree.KeyExists(op.root, op.key)) __builtin_trap();
    }
  }
  return 0;
}

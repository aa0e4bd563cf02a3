/*
 * Finds the program's path first, since registry and launcher, declared later, are built from it.
 */
#include "platform/posix/backends.h"

namespace parvonel::posix {

Backends::Backends(std::vector<std::string> args)
    : system(std::move(args)),
      program_path(system.ProgramPath()),
      registry(fs, RegistryFilePaths(program_path)),
      launcher(FolderOf(program_path)) {}

}  // namespace parvonel::posix

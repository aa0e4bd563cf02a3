// A decoder stand-in for the launch tests: writes the command line it was
// started with into the file named by its first argument, then ends.
#include <windows.h>

#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* line = GetCommandLineA();
  const std::string out = std::string(argv[1]) + ".part";
  const HANDLE h = CreateFileA(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  DWORD put = 0;
  WriteFile(h, line, static_cast<DWORD>(std::strlen(line)), &put, nullptr);
  CloseHandle(h);
  // Renamed when complete, so the test never reads half a line.
  return MoveFileA(out.c_str(), argv[1]) ? 0 : 1;
}

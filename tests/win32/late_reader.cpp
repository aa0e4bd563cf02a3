// A decoder stand-in that reads late, as a third-party decoder that takes
// its time to start: `late_reader.exe FOLDER FILE` waits two seconds, then
// copies FILE into FOLDER under a name of its own (its process id) and
// ends. It never removes FILE.
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  Sleep(2000);
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) return 1;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string out = std::string(argv[1]) + "\\" + std::to_string(GetCurrentProcessId()) + ".copy";
  {
    std::ofstream copy(out + ".part", std::ios::binary);
    copy << bytes.str();
    if (!copy.flush()) return 1;
  }
  // Renamed when complete, so the test never reads half a file.
  return MoveFileA((out + ".part").c_str(), out.c_str()) ? 0 : 1;
}

// Build-time tool, run on the build machine: writes the program icon's pixel
// rows (window/Pictures.h) as an icon file for the executable's resources.
//   make_icon <out.ico>
#include <cstdio>
#include <exception>

#include "window/IconFile.h"
#include "window/Pictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <out.ico>\n", argv[0]);
    return 2;
  }
  try {
    const std::string bytes = zn::IconFileBytes(zn::Decode(zn::kProgramIconArt));
    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
      std::perror(argv[1]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_icon: %s\n", e.what());
    return 1;
  }
  return 0;
}

#include <windows.h>

#include "guardian/ServerProgram.h"

namespace zn {

bool FileExistsOnDisk(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ServerPresentOnDisk(const std::string& folder) { return ServerPresent(folder, FileExistsOnDisk); }

}  // namespace zn

/*
 * Joins folder text and suffix in one function that the other two build on.
 */
#include "guardian/ServerProgram.h"

namespace zn {

std::string ServerProgramPath(const std::string& folder) { return folder + kServerProgramSuffix; }

std::string ServerCommandLine(const std::string& folder, const std::string& params) {
  std::string line;
  // Two quotes and the blank make the 3; sizeof also counts the suffix's zero.
  line.reserve(folder.size() + params.size() + sizeof kServerProgramSuffix + 3);
  line += '"';
  line += ServerProgramPath(folder);
  line += "\" ";
  line += params;
  return line;
}

bool ServerPresent(const std::string& folder, const FileExistsFn& fileExists) {
  return fileExists(ServerProgramPath(folder));
}

}  // namespace zn

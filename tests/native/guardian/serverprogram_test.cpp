#include <gtest/gtest.h>

#include <set>

#include "guardian/ServerProgram.h"

using namespace zn;

namespace {

TEST(ServerProgram, PathAndCommandLineKeepTheFolderTextAsItIs) {
  struct Row {
    const char* folder;
    const char* params;
    const char* path;
    const char* commandLine;
  };
  const Row rows[] = {
      {"C:\\hlds", "-game cstrike", "C:\\hlds\\HLDS.EXE", "\"C:\\hlds\\HLDS.EXE\" -game cstrike"},
      // The default folder ends in a separator: doubled, not removed.
      {"C:\\hlds\\", "-x", "C:\\hlds\\\\HLDS.EXE", "\"C:\\hlds\\\\HLDS.EXE\" -x"},
      // No parameters: the blank after the closing quote stays.
      {"C:\\服务器 目录", "", "C:\\服务器 目录\\HLDS.EXE", "\"C:\\服务器 目录\\HLDS.EXE\" "},
      {"", "", "\\HLDS.EXE", "\"\\HLDS.EXE\" "},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ServerProgramPath(r.folder), r.path) << r.folder;
    EXPECT_EQ(ServerCommandLine(r.folder, r.params), r.commandLine) << r.folder;
  }
}

TEST(ServerProgram, PresenceAsksForTheProgramPathOnly) {
  std::set<std::string> files = {"C:\\srv\\\\HLDS.EXE"};
  std::vector<std::string> asked;
  auto exists = [&](const std::string& p) {
    asked.push_back(p);
    return files.count(p) != 0;
  };
  EXPECT_TRUE(ServerPresent("C:\\srv\\", exists));
  EXPECT_FALSE(ServerPresent("C:\\srv", exists));  // "C:\srv\HLDS.EXE" is a different name here
  EXPECT_EQ(asked, (std::vector<std::string>{"C:\\srv\\\\HLDS.EXE", "C:\\srv\\HLDS.EXE"}));
}

}  // namespace

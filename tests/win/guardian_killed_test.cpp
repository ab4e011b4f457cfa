// The guardian's own process killed (TerminateProcess on the service's
// process, as a task manager does) at any moment of its work: the settings
// file is byte for byte what it was, and no stray file is left beside it.
// The guardian only reads the file, so there is nothing it could leave
// half-written; this holds it to that. The server exits at once, so the
// kills land on ticks that read, launch, or wait.
#include <gtest/gtest.h>

#include <set>

#include "settings/ServerCFG.h"
#include "support/GuardianTest.h"
#include "support/ServiceTest.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.insert(fd.cFileName);
  while (FindNextFileA(h, &fd));
  FindClose(h);
  return names;
}

TEST(GuardianKilled, TheSettingsFileIsLeftAsItWas) {
  const gt::GuardianFolder folder("guardian killed");
  const std::string& dir = folder.dir;
  const std::string& exe = folder.exe;
  wt::WriteFile(dir + "EXITCODE.TXT", "1");
  ASSERT_TRUE(gt::InstallGuardian(exe));
  ASSERT_GE(gt::WaitForLaunches(dir, 1, 10000).size(), 1u);

  // Now a hand-edited file the guardian re-reads every tick: notes, blanks,
  // one key missing (its default comes from the program), another section.
  const std::string ini = dir + kSettingsFileName;
  const std::string bytes = std::string("; edited by hand\r\n[") + kSection + "]\r\n" + kKeyServerPath + "=" + dir +
                            "\r\n" + kKeyServerParams + " =  -game cstrike -port 27015  \r\n" + kKeyAutoRetry +
                            "=0\r\n\r\n" + kKeyStartServer + "=1\r\n" + kKeyHideWindow + "=1\r\n[other]\r\nkey=value\r\n";
  wt::WriteFile(ini, bytes);
  const std::set<std::string> entries = Entries(dir);

  srand(GetTickCount());
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const size_t launches = gt::Launches(dir).size();
    Sleep(500 + static_cast<DWORD>(rand() % 1500));
    const DWORD guardian = gt::GuardianPid();
    ASSERT_NE(guardian, 0u);
    ASSERT_TRUE(gt::Kill(guardian, 1));
    EXPECT_EQ(wt::ReadFile(ini), bytes);
    EXPECT_EQ(Entries(dir), entries);
    // Windows' manager reports the service stopped once its process is
    // gone, and may start it again by the failure actions; Wine's goes on
    // reporting it running. Either way it runs again.
    wt::WaitFor([] { return gt::ServiceState() == SERVICE_STOPPED; }, 1000);
    ASSERT_TRUE(gt::StartGuardian() || GetLastError() == ERROR_SERVICE_ALREADY_RUNNING)
        << "start refused, error " << GetLastError();
    ASSERT_TRUE(wt::WaitFor(
        [&] {
          const DWORD now = gt::GuardianPid();
          return now != 0 && now != guardian && gt::Alive(now);
        },
        60000))
        << "state " << gt::ServiceState();
    // It still reads the file: it goes on launching.
    ASSERT_GT(gt::WaitForLaunches(dir, launches + 2, 10000).size(), launches + 1);
  }
  EXPECT_EQ(wt::ReadFile(ini), bytes);
}

}  // namespace

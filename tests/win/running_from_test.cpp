// The platform half of the take-over: which running processes count as
// started from a program file, whatever the spelling of its path, and what
// the guardian may do with the handles it gets. Stand-in servers started
// here, from folders of this test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "process/ProcessApi_win.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

// In GBK "乗" ends in byte 0x5C, the separator's, and "丂" in 0x41, an "A":
// a byte-wise look at the path would see a folder boundary inside the one
// and fold the case of the other into a different character ("乤").
const char kTrailName[] = "\x81\x5C\x81\x41 \xB7\xFE\xCE\xF1\xC6\xF7";
const char kFoldedName[] = "\x81\x5C\x81\x61 \xB7\xFE\xCE\xF1\xC6\xF7";

struct RunningFrom : ::testing::Test {
  std::string a, b, trail, folded;
  std::vector<wt::Process> started;
  std::vector<TRunningProcess> found;

  void SetUp() override {
    const std::string root = wt::MakeFolder("running from");
    a = root + "server folder\\";
    b = root + "other folder\\";
    trail = root + kTrailName + "\\";
    folded = root + kFoldedName + "\\";
    for (const std::string& dir : {a, b, trail, folded}) {
      ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr)) << dir;
      wt::InstallProgram(dir);
    }
  }
  void TearDown() override {
    Release();
    for (wt::Process& p : started) {
      p.Kill();
      p.Wait(5000);
    }
  }
  // A stand-in started through this spelling of its path; its id.
  DWORD Start(const std::string& program, const std::string& folder = "") {
    started.push_back(wt::Start("\"" + program + "\" -game cstrike -port 0", folder));
    EXPECT_NE(started.back().pid, 0u) << program;
    Sleep(200);  // its process exists and has its image name
    return started.back().pid;
  }
  std::vector<DWORD> Find(const std::string& program) {
    Release();
    found = WinProcessApi::Instance().RunningFrom(program);
    std::vector<DWORD> pids;
    for (const TRunningProcess& p : found) pids.push_back(p.dwProcessId);
    std::sort(pids.begin(), pids.end());
    return pids;
  }
  void Release() {
    for (const TRunningProcess& p : found) CloseHandle(p.hProcess);
    found.clear();
  }
  static std::string ShortForm(const std::string& path) {
    char buf[MAX_PATH * 4] = {};
    DWORD n = GetShortPathNameA(path.c_str(), buf, sizeof buf);
    return std::string(buf, n);
  }
};

TEST_F(RunningFrom, EverySpellingOfTheFileFindsItAndOnlyIt) {
  const DWORD server = Start(a + "HLDS.EXE");
  const DWORD other = Start(b + "HLDS.EXE");
  ASSERT_NE(ShortForm(a), a) << "the folder needs a short form of its own";

  const std::string spellings[] = {
      a + "HLDS.EXE",
      a + "\\HLDS.EXE",  // the default folder's doubled separator, as the launch builds it
      "c:\\RUNNING FROM\\Server Folder\\hlds.exe",
      ShortForm(a) + "HLDS.EXE",
      ShortForm(a + "HLDS.EXE"),
      "C:\\running from\\other folder\\..\\server folder\\.\\HLDS.EXE",
      "C:/running from/server folder/HLDS.EXE",
  };
  for (const std::string& spelling : spellings) EXPECT_EQ(Find(spelling), std::vector<DWORD>{server}) << spelling;
  EXPECT_EQ(Find(b + "HLDS.EXE"), std::vector<DWORD>{other});
  EXPECT_TRUE(Find("C:\\running from\\HLDS.EXE").empty());
  EXPECT_TRUE(Find(a + "HLDS.EX").empty());
  EXPECT_TRUE(Find(a + "Zenthrop.exe").empty());
}

TEST_F(RunningFrom, AServerStartedThroughTheShortFormIsFoundByTheLongOne) {
  const DWORD server = Start(ShortForm(a) + "hlds.exe");
  EXPECT_EQ(Find(a + "HLDS.EXE"), std::vector<DWORD>{server});
  EXPECT_EQ(Find(a + "\\HLDS.EXE"), std::vector<DWORD>{server});
}

TEST_F(RunningFrom, ARelativePathIsResolvedAgainstTheGuardiansOwnFolderNotTheServers) {
  const DWORD server = Start(a + "HLDS.EXE");
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\running from"));
  EXPECT_EQ(Find("server folder\\HLDS.EXE"), std::vector<DWORD>{server});
  ASSERT_TRUE(SetCurrentDirectoryA(a.c_str()));
  EXPECT_TRUE(Find("server folder\\HLDS.EXE").empty());
  EXPECT_EQ(Find("\\running from\\server folder\\HLDS.EXE"), std::vector<DWORD>{server});  // the current drive's root
  SetCurrentDirectoryA("C:\\");
}

TEST_F(RunningFrom, DoubleByteFolderNamesAreComparedByCharacter) {
  const DWORD server = Start(trail + "HLDS.EXE");
  const DWORD beside = Start(folded + "HLDS.EXE");
  EXPECT_EQ(Find(trail + "HLDS.EXE"), std::vector<DWORD>{server});
  EXPECT_EQ(Find(trail + "\\hlds.exe"), std::vector<DWORD>{server});
  EXPECT_EQ(Find(ShortForm(trail) + "HLDS.EXE"), std::vector<DWORD>{server});
  EXPECT_EQ(Find(folded + "HLDS.EXE"), std::vector<DWORD>{beside});
}

TEST_F(RunningFrom, SeveralFromOneFileComeWithTheirCreationTimesAndWatchRights) {
  const DWORD first = Start(a + "HLDS.EXE");
  const DWORD second = Start(a + "\\HLDS.EXE");
  Start(b + "HLDS.EXE");
  ASSERT_EQ(Find(a + "HLDS.EXE"), (std::vector<DWORD>{std::min(first, second), std::max(first, second)}));
  auto of = [&](DWORD pid) { return *std::find_if(found.begin(), found.end(), [&](auto& p) { return p.dwProcessId == pid; }); };
  EXPECT_LT(of(first).createdAt, of(second).createdAt);
  EXPECT_NE(of(first).createdAt, 0u);

  // What the watch does with a held server: wait, read the exit code, terminate.
  const HANDLE h = of(second).hProcess;
  DWORD code = 0;
  EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  ASSERT_TRUE(GetExitCodeProcess(h, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  ASSERT_TRUE(TerminateProcess(h, 0));
  EXPECT_EQ(WaitForSingleObject(h, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  ASSERT_TRUE(GetExitCodeProcess(h, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_GT(WinProcessApi::Instance().UptimeMs(h), 0u);

  // Ended, it is found no more.
  EXPECT_EQ(Find(a + "HLDS.EXE"), std::vector<DWORD>{first});
}

}  // namespace

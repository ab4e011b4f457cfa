// The log sweep as the local system over folders others may write: a game
// log folder renamed and replaced at a fixed point of the pass (after its
// first deletion, by the test's own hook) by a folder holding files of the
// same names that are not the server's to delete. Wine makes no junctions,
// so a folder of the same name stands in for one: what counts is that the
// pass goes on in the folder it opened, never in whatever now has its name.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "serverlog/LogFiles_win.h"
#include "support/WinTest.h"

namespace {

constexpr int kLogs = 200;

std::string LogName(int i) {
  char name[32];
  snprintf(name, sizeof name, "L01%02d%03d.log", 1 + i / 1000, i % 1000);
  return name;
}

void WriteAged(const std::string& path, int daysOld) {
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path << " " << GetLastError();
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
  t.QuadPart -= static_cast<uint64_t>(daysOld) * 86400ULL * 10000000ULL;
  const FILETIME then{t.LowPart, t.HighPart};
  SetFileTime(h, nullptr, nullptr, &then);
  CloseHandle(h);
}

int Count(const std::string& folder) {
  int n = 0;
  WIN32_FIND_DATAA d;
  const HANDLE find = FindFirstFileA((folder + "\\L*.log").c_str(), &d);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do ++n;
  while (FindNextFileA(find, &d));
  FindClose(find);
  return n;
}

// The pass's file system as the service has it, with the test's hook after
// the pass's first deletion: the folder it is trimming renamed away and a
// folder of the same name put in its place, holding files of the same names.
struct SwappingFiles final : zn::ISweepFiles {
  zn::WinLogFiles& real;
  std::string logs, moved, outsideFiles;
  int deletions = 0;
  SwappingFiles(zn::WinLogFiles& r, std::string l) : real(r), logs(std::move(l)), moved(logs + "-moved") {}
  std::vector<zn::FolderEntry> List(const std::string& folder) override { return real.List(folder); }
  bool Hold(const std::string& root, const std::string& folder) override { return real.Hold(root, folder); }
  bool Delete(const std::string& path) override {
    const bool done = real.Delete(path);
    if (++deletions == 1) {
      EXPECT_TRUE(MoveFileA(logs.c_str(), moved.c_str())) << GetLastError();
      EXPECT_TRUE(CreateDirectoryA(logs.c_str(), nullptr)) << GetLastError();
      for (int i = 0; i < kLogs; ++i) WriteAged(logs + "\\" + LogName(i), 30);
    }
    return done;
  }
};

TEST(ServerLogSwap, AFolderSwappedDuringThePassLosesNothingOfTheReplacement) {
  const std::string dir = wt::MakeFolder("serverlog swap");
  const std::string game = dir + "cstrike";
  const std::string logs = game + "\\logs";
  ASSERT_TRUE(CreateDirectoryA(game.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(logs.c_str(), nullptr));
  for (int i = 0; i < kLogs; ++i) WriteAged(logs + "\\" + LogName(i), 30);
  WriteAged(logs + "\\" + LogName(kLogs), 0);  // today's, kept
  zn::WinLogFiles files;
  SwappingFiles swapping(files, logs);
  zn::SweepPlan plan;
  plan.root = dir;
  plan.folders.push_back({logs, zn::LogOwner::Game, 7});
  plan.now = files.Seconds();
  const std::atomic<bool> ending{false};
  zn::RunSweep(plan, swapping, ending);
  ASSERT_GE(swapping.deletions, 1);
  // Every file of the replacement is still there.
  EXPECT_EQ(Count(logs), kLogs) << "the replacement lost " << kLogs - Count(logs) << " files";
  // The moved folder holds what the pass did not get to delete: on Windows
  // nothing but today's; Wine deletes by the name the folder had, so there
  // the pass's later deletions reach nothing (see the held folder's test).
  EXPECT_LE(Count(logs + "-moved"), kLogs);
  EXPECT_GE(Count(logs + "-moved"), 1);
  EXPECT_TRUE(files.TakeRefused().empty());
}

// The same walk refuses a folder on the way that is not a folder, and says
// so; a folder that is missing is no refusal (a game without plugins).
TEST(ServerLogSwap, AFolderOnTheWayThatIsNoFolderIsRefusedAndRecorded) {
  const std::string dir = wt::MakeFolder("serverlog refused");
  ASSERT_TRUE(CreateDirectoryA((dir + "cstrike").c_str(), nullptr));
  wt::WriteFile(dir + "cstrike\\logs", "a file where the folder was");
  zn::WinLogFiles files;
  zn::SweepPlan plan;
  plan.root = dir;
  plan.folders.push_back({dir + "cstrike\\logs", zn::LogOwner::Game, 7});
  plan.plugins = dir + "cstrike\\addons";
  plan.pluginKeepDays = 7;
  plan.now = files.Seconds();
  const std::atomic<bool> ending{false};
  zn::RunSweep(plan, files, ending);
  const auto refused = files.TakeRefused();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].path, dir + "cstrike\\logs");
  EXPECT_EQ(refused[0].why, "not-plain");
  EXPECT_TRUE(wt::FileExists(dir + "cstrike\\logs"));
}

}  // namespace

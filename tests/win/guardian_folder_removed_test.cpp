// The server folder disappears while the server runs (a removed drive or
// share, a folder deleted by hand): the guardian leaves the running server
// alone, the next relaunch fails, and after its retries the guardian removes
// its own service. How many attempts it makes is counted by the unit tests
// against a fake; here the platform's own failure is what it meets.
#include <gtest/gtest.h>

#include <vector>

#include "guardian/ServiceIdentity.h"
#include "settings/ServerCFG.h"
#include "support/GuardianTest.h"
#include "support/ServiceTest.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

// Windows refuses to delete a folder whose program runs, and Wine does the
// same, so the folder goes from under the platform: a Linux program, which
// Wine starts like any other.
bool RemoveBehindThePlatform(const std::string& folder) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return false;
  wchar_t wide[MAX_PATH * 2];
  if (!MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, wide, MAX_PATH * 2)) return false;
  char* path = unixName(wide);
  if (!path) return false;
  std::string command = "/bin/rm -rf \"" + std::string(path) + "\"";
  HeapFree(GetProcessHeap(), 0, path);
  // Wine gives no handle for a Linux process: the folder tells when it is done.
  wt::Start(command);
  return wt::WaitFor([&] { return !wt::FileExists(folder); }, 10000);
}

struct Layout {
  const char* name;
  bool serverInOwnFolder;  // else beside the guardian, as the operator is told to put it
};

class GuardianFolderRemoved : public ::testing::TestWithParam<Layout> {
 protected:
  void TearDown() override {
    if (DWORD g = gt::GuardianPid()) gt::Kill(g);
    wt::RemoveService(kServiceName);
    for (DWORD pid : servers)
      if (gt::Alive(pid)) gt::Kill(pid);
  }
  std::vector<DWORD> servers;
};

TEST_P(GuardianFolderRemoved, NextRelaunchFailsAndTheGuardianRemovesItsService) {
  const Layout& layout = GetParam();
  const std::string guard = wt::MakeFolder(std::string("removed ") + layout.name);
  const std::string exe = wt::InstallProgram(guard, !layout.serverInOwnFolder);
  std::string server = guard;
  if (layout.serverInOwnFolder) {
    server = wt::MakeFolder(std::string("removed ") + layout.name + " server");
    ASSERT_TRUE(CopyFileA((wt::BinFolder() + "HLDS.EXE").c_str(), (server + "HLDS.EXE").c_str(), FALSE));
  }
  const std::string ini = guard + kSettingsFileName;
  gt::SetKey(ini, kKeyServerPath, server);
  gt::SetKey(ini, kKeyAutoRetry, "1");
  gt::SetKey(ini, kKeyRetryCount, "2");
  ASSERT_TRUE(gt::InstallGuardian(exe));
  auto l = gt::WaitForLaunches(server, 1, 60000);
  ASSERT_EQ(l.size(), 1u);
  servers.push_back(l[0].pid);
  const DWORD guardian = gt::GuardianPid();
  ASSERT_NE(guardian, 0u);
  Sleep(1500);

  ASSERT_TRUE(RemoveBehindThePlatform(server)) << "could not remove " << server;
  // A running server is left alone; the ticks meet a missing file, or
  // none at all, and carry on.
  Sleep(2500);
  EXPECT_EQ(gt::ServiceState(), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_TRUE(gt::Alive(l[0].pid));
  EXPECT_TRUE(gt::Alive(guardian));

  ASSERT_TRUE(gt::Kill(l[0].pid));
  const DWORD t = GetTickCount();
  EXPECT_TRUE(wt::WaitFor([] { return gt::ServiceState() == 0; }, 60000)) << "service still there";
  printf("service deleted %lu ms after the kill\n", GetTickCount() - t);
  EXPECT_TRUE(wt::WaitFor([&] { return !gt::Alive(guardian); }, 60000)) << "guardian process still running";
  EXPECT_FALSE(wt::FileExists(server)) << "something made the folder again";
}

INSTANTIATE_TEST_SUITE_P(Layouts, GuardianFolderRemoved,
                         ::testing::Values(Layout{"beside", false}, Layout{"apart", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

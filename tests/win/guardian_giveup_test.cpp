// A server that cannot be launched: the guardian retries as configured, then
// deletes its own service and stops.
#include <gtest/gtest.h>

#include "framework/Handle_win.h"
#include "settings/ServerCFG.h"
#include "support/GuardianTest.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

TEST(GuardianGiveUp, UnlaunchableServerEndsWithTheServiceDeleted) {
  const gt::GuardianFolder folder("giveup");
  const std::string& dir = folder.dir;
  const std::string& exe = folder.exe;
  const std::string ini = dir + kSettingsFileName;
  gt::SetKey(ini, kKeyServerPath, "C:\\no such folder");
  gt::SetKey(ini, kKeyAutoRetry, "1");
  gt::SetKey(ini, kKeyRetryCount, "2");
  ASSERT_EQ(wt::Run("\"" + exe + "\" /Install", 30000), 0u);
  const DWORD t = GetTickCount();
  ASSERT_TRUE(wt::WaitFor([] { return gt::ServiceState() == 0; }, 60000)) << "service still there";
  printf("service deleted after %lu ms\n", GetTickCount() - t);
  EXPECT_FALSE(wt::FileExists(dir + "HLDS.LOG"));
}

TEST(GuardianGiveUp, ServerBecomingUnlaunchableEndsWithTheServiceDeleted) {
  const gt::GuardianFolder folder("giveup tick");
  const std::string& dir = folder.dir;
  const std::string& exe = folder.exe;
  const std::string ini = dir + kSettingsFileName;
  ASSERT_TRUE(gt::InstallGuardian(exe));
  auto l = gt::WaitForLaunches(dir, 1, 60000);
  ASSERT_EQ(l.size(), 1u);
  const DWORD guardian = gt::GuardianPid();
  ASSERT_NE(guardian, 0u);

  // The next launch happens at a tick and fails: the tick gives up.
  gt::SetKey(ini, kKeyServerPath, "C:\\no such folder");
  Sleep(1500);
  ASSERT_TRUE(gt::Kill(l[0].pid));
  const DWORD t = GetTickCount();
  ASSERT_TRUE(wt::WaitFor([] { return gt::ServiceState() == 0; }, 60000)) << "service still there";
  printf("service deleted after %lu ms\n", GetTickCount() - t);
  EXPECT_TRUE(wt::WaitFor([&] { return !gt::Alive(guardian); }, 60000)) << "guardian process still running";
  EXPECT_EQ(gt::Launches(dir).size(), 1u);
}

// The program file held open without sharing while the server is switched on,
// as a scanner holds a freshly written file: the creation fails with a
// sharing violation, which passes. The guardian tries again at its ticks and
// the server comes back; the service stays.
TEST(GuardianGiveUp, AProgramHeldForAFewSecondsIsLaunchedOnceFree) {
  const gt::GuardianFolder folder("giveup held");
  const std::string& dir = folder.dir;
  const std::string ini = dir + kSettingsFileName;
  ASSERT_TRUE(gt::InstallGuardian(folder.exe));
  auto l = gt::WaitForLaunches(dir, 1, 60000);
  ASSERT_EQ(l.size(), 1u);
  gt::SetKey(ini, kKeyStartServer, "0");
  ASSERT_TRUE(wt::WaitFor([&] { return !gt::Alive(l[0].pid); }, 60000)) << "not switched off";

  zn::KernelHandle held(CreateFileA((dir + "HLDS.EXE").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held) << GetLastError();
  gt::SetKey(ini, kKeyStartServer, "1");
  Sleep(4000);
  EXPECT_EQ(gt::Launches(dir).size(), 1u) << "launched while the program was held";
  held.reset();
  const DWORD t = GetTickCount();
  l = gt::WaitForLaunches(dir, 2, 5000);
  ASSERT_EQ(l.size(), 2u) << "not launched once the program was free";
  printf("launched %lu ms after the program was let go\n", GetTickCount() - t);
  EXPECT_TRUE(gt::Alive(l[1].pid));
  EXPECT_EQ(gt::ServiceState(), static_cast<DWORD>(SERVICE_RUNNING));
}

}  // namespace

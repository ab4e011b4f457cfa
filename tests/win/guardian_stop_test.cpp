// Stopping the guardian ("sc stop ZNTP") leaves the server running.
#include <gtest/gtest.h>

#include "support/GuardianTest.h"
#include "support/WinTest.h"

namespace {

// Ends the service through the system's own sc tool, then checks that the process launched first
// is still alive and that no second launch was recorded.
TEST(GuardianStop, StopLeavesTheServerRunning) {
  const gt::GuardianFolder folder("stop");
  const std::string& dir = folder.dir;
  const std::string& exe = folder.exe;
  ASSERT_TRUE(gt::InstallGuardian(exe));
  auto l = gt::WaitForLaunches(dir, 1, 60000);
  ASSERT_EQ(l.size(), 1u);
  // Taken while the service runs, since a stopped service has no process left to look up.
  const DWORD guardian = gt::GuardianPid();
  Sleep(1500);

  const DWORD t = GetTickCount();
  // sc returns once the stop request is accepted, so exit code 0 doesn't yet mean stopped; hence
  // the polling below.
  EXPECT_EQ(wt::Run("sc stop ZNTP", 30000), 0u);
  ASSERT_TRUE(wt::WaitFor([] { return gt::ServiceState() == SERVICE_STOPPED; }, 60000));
  printf("stopped after %lu ms\n", GetTickCount() - t);
  EXPECT_TRUE(wt::WaitFor([&] { return !gt::Alive(guardian); }, 60000)) << "guardian process still running";
  // Spans about two one-second ticks, so a late launch or a delayed end of the server would show.
  Sleep(2000);
  EXPECT_TRUE(gt::Alive(l[0].pid));
  EXPECT_EQ(gt::Launches(dir).size(), 1u);
  EXPECT_EQ(gt::ServiceState(), static_cast<DWORD>(SERVICE_STOPPED));  // stopped, still registered
}

TEST(GuardianStop, UninstallLeavesTheServerRunning) {
  const gt::GuardianFolder folder("uninstall");
  const std::string& dir = folder.dir;
  const std::string& exe = folder.exe;
  ASSERT_TRUE(gt::InstallGuardian(exe));
  auto l = gt::WaitForLaunches(dir, 1, 60000);
  ASSERT_EQ(l.size(), 1u);
  const DWORD guardian = gt::GuardianPid();
  Sleep(1500);

  ASSERT_TRUE(gt::UninstallGuardian(exe));
  // State 0 means no longer registered; a mere stop would leave SERVICE_STOPPED, which is 1.
  EXPECT_TRUE(wt::WaitFor([] { return gt::ServiceState() == 0; }, 60000));
  EXPECT_TRUE(wt::WaitFor([&] { return !gt::Alive(guardian); }, 60000)) << "guardian process still running";
  Sleep(2000);
  EXPECT_TRUE(gt::Alive(l[0].pid));
  EXPECT_EQ(gt::Launches(dir).size(), 1u);
}

}  // namespace

// A server that is killed is running again within about a second, once.
#include <gtest/gtest.h>

#include "support/GuardianTest.h"
#include "support/WinTest.h"

namespace {

TEST(GuardianKill, KilledServerIsRelaunchedOnce) {
  const gt::GuardianFolder folder("kill");
  const std::string& dir = folder.dir;
  const std::string& exe = folder.exe;
  ASSERT_TRUE(gt::InstallGuardian(exe));
  auto l = gt::WaitForLaunches(dir, 1, 60000);
  ASSERT_EQ(l.size(), 1u);
  Sleep(1500);  // the watch has ticked over a running server

  ASSERT_TRUE(gt::Kill(l[0].pid));
  const DWORD killed = GetTickCount();
  l = gt::WaitForLaunches(dir, 2, 5000);
  ASSERT_EQ(l.size(), 2u) << "not relaunched within 5 s";
  const DWORD took = GetTickCount() - killed;
  printf("relaunched after %lu ms\n", took);
  EXPECT_LT(took, 5000u);
  EXPECT_EQ(l[1].cmd, l[0].cmd);
  EXPECT_TRUE(gt::Alive(l[1].pid));

  Sleep(3000);
  EXPECT_EQ(gt::Launches(dir).size(), 2u) << "relaunched more than once";
  EXPECT_TRUE(gt::Alive(l[1].pid));
}

}  // namespace

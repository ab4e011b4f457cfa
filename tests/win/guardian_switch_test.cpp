// "启动服务器" edited by hand: 0 terminates the running server within about a
// second, 1 brings it back.
#include <gtest/gtest.h>

#include "settings/ServerCFG.h"
#include "support/GuardianTest.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

// Installs the guardian, then flips the start key in the settings file off and on, judging each
// step by the folder's launch list and whether the listed process is alive.
TEST(GuardianSwitch, HandEditOffAndOn) {
  const gt::GuardianFolder folder("switch");
  const std::string& dir = folder.dir;
  const std::string& exe = folder.exe;
  const std::string ini = dir + kSettingsFileName;
  ASSERT_TRUE(gt::InstallGuardian(exe));
  auto l = gt::WaitForLaunches(dir, 1, 60000);
  ASSERT_EQ(l.size(), 1u);

  gt::SetKey(ini, kKeyStartServer, "0");
  DWORD t = GetTickCount();
  ASSERT_TRUE(wt::WaitFor([&] { return !gt::Alive(l[0].pid); }, 60000)) << "not terminated";
  printf("terminated after %lu ms\n", GetTickCount() - t);
  EXPECT_EQ(gt::ExitCodeOf(l[0].pid), 0u);
  // Leaves time for an unwanted relaunch to show up as a second entry.
  Sleep(3000);
  EXPECT_EQ(gt::Launches(dir).size(), 1u) << "launched while switched off";

  gt::SetKey(ini, kKeyStartServer, "1");
  t = GetTickCount();
  // The list keeps ended servers, so 2 means the terminated one plus one relaunch.
  l = gt::WaitForLaunches(dir, 2, 5000);
  ASSERT_EQ(l.size(), 2u) << "not relaunched after switching on";
  printf("relaunched after %lu ms\n", GetTickCount() - t);
  EXPECT_TRUE(gt::Alive(l[1].pid));
  Sleep(2500);
  EXPECT_EQ(gt::Launches(dir).size(), 2u);
}

}  // namespace

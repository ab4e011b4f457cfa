// A guardian started with the server switched off launches it as soon as the
// file switches it on, as the help text tells the operator.
#include <gtest/gtest.h>

#include "settings/ServerCFG.h"
#include "support/GuardianTest.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

TEST(GuardianMend, StartedSwitchedOffThenSwitchedOn) {
  const gt::GuardianFolder folder("mend");
  const std::string& dir = folder.dir;
  const std::string& exe = folder.exe;
  const std::string ini = dir + kSettingsFileName;
  gt::SetKey(ini, kKeyStartServer, "0");
  ASSERT_TRUE(gt::InstallGuardian(exe));
  Sleep(3000);
  EXPECT_TRUE(gt::Launches(dir).empty()) << "launched while switched off";

  gt::SetKey(ini, kKeyStartServer, "1");
  const DWORD t = GetTickCount();
  auto l = gt::WaitForLaunches(dir, 1, 60000);
  ASSERT_EQ(l.size(), 1u) << "not launched after switching on";
  printf("launched after %lu ms\n", GetTickCount() - t);
  EXPECT_TRUE(gt::Alive(l[0].pid));
  Sleep(2500);
  EXPECT_EQ(gt::Launches(dir).size(), 1u);
}

}  // namespace

// A server that ends with exit code 259 passes for a running one: it is not
// launched again.
#include <gtest/gtest.h>

#include "settings/ServerCFG.h"
#include "support/GuardianTest.h"
#include "support/WinTest.h"

namespace {

TEST(GuardianStillActive, ExitCode259IsTakenForRunning) {
  const gt::GuardianFolder folder("still active");
  const std::string& dir = folder.dir;
  const std::string& exe = folder.exe;
  wt::WriteFile(dir + "EXITCODE.TXT", "259");
  ASSERT_TRUE(gt::InstallGuardian(exe));
  auto l = gt::WaitForLaunches(dir, 1, 60000);
  ASSERT_EQ(l.size(), 1u);
  ASSERT_TRUE(wt::WaitFor([&] { return !gt::Alive(l[0].pid); }, 60000)) << "the stand-in did not exit";

  Sleep(4000);
  EXPECT_EQ(gt::Launches(dir).size(), 1u);
  EXPECT_EQ(gt::ServiceState(), static_cast<DWORD>(SERVICE_RUNNING));
}

}  // namespace

// The guardian installed as a service launches the stand-in server from the
// configured folder, with the configured parameters, hidden or shown.
#include <gtest/gtest.h>

#include "settings/ServerCFG.h"
#include "support/GuardianTest.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

TEST(GuardianLaunch, CommandLineFolderAndWindow) {
  // Blanks and GBK in the folder: the quoted program path must stay one token.
  const gt::GuardianFolder folder("游戏 服务器");
  const std::string& dir = folder.dir;
  const std::string& exe = folder.exe;
  const std::string noSep = dir.substr(0, dir.size() - 1);

  // Defaults: the program's own folder (ending in a separator, so the path
  // has a doubled one), the default parameters, hidden.
  ASSERT_TRUE(gt::InstallGuardian(exe));
  auto l = gt::WaitForLaunches(dir, 1, 60000);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].cmd, "\"" + dir + "\\HLDS.EXE\" " + kDefaultServerParams);
  EXPECT_EQ(l[0].cwd, noSep);
  EXPECT_EQ(l[0].flags, static_cast<DWORD>(STARTF_USESHOWWINDOW));
  EXPECT_EQ(l[0].show, static_cast<unsigned>(SW_HIDE));
  EXPECT_TRUE(gt::Alive(l[0].pid));
  Sleep(500);
  EXPECT_FALSE(gt::HasVisibleWindow(l[0].pid));
  Sleep(2000);  // a running server is left alone
  EXPECT_EQ(gt::Launches(dir).size(), 1u);

  ASSERT_TRUE(gt::UninstallGuardian(exe));
  ASSERT_TRUE(wt::WaitFor([] { return gt::ServiceState() == 0; }, 60000));
  gt::Kill(l[0].pid);

  // Shown, no parameters (the blank stays), a folder without the separator.
  const std::string ini = dir + kSettingsFileName;
  gt::SetKey(ini, kKeyHideWindow, "0");
  gt::SetKey(ini, kKeyServerParams, "");
  gt::SetKey(ini, kKeyServerPath, noSep);
  ASSERT_TRUE(gt::InstallGuardian(exe));
  l = gt::WaitForLaunches(dir, 2, 10000);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1].cmd, "\"" + noSep + "\\HLDS.EXE\" ");
  EXPECT_EQ(l[1].cwd, noSep);
  EXPECT_EQ(l[1].flags, static_cast<DWORD>(STARTF_USESHOWWINDOW));
  EXPECT_EQ(l[1].show, static_cast<unsigned>(SW_SHOW));
  EXPECT_TRUE(wt::WaitFor([&] { return gt::HasVisibleWindow(l[1].pid); }, 60000));
}

}  // namespace

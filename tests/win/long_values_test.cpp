// Long values of the settings file end to end: the real Zenthrop.exe under
// /Install and its tick, a hand-written file, the stand-in's record of the
// command lines it was started with.
#include <gtest/gtest.h>

#include "settings/IniFile.h"
#include "settings/ServerCFG.h"
#include "support/GuardianTest.h"
#include "support/SettingsFile.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

// "-game cstrike -port <port> +sv_pad xxx...", size bytes long.
std::string LongParams(int port, size_t size, char pad) {
  std::string p = "-game cstrike -port " + std::to_string(port) + " +sv_pad ";
  return p + std::string(size - p.size(), pad);
}

TEST(LongValues, A3000ByteValueStaysWholeThroughInstallAndTheTick) {
  const gt::GuardianFolder folder("long_3000");
  const std::string ini = folder.dir + kSettingsFileName;
  const std::string params = LongParams(27041, 3000, 'x');
  wt::WriteFile(ini, wt::SettingsFileText({{kKeyServerParams, params}}));
  ASSERT_TRUE(gt::InstallGuardian(folder.exe));
  auto l = gt::WaitForLaunches(folder.dir, 1, 10000);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_NE(l[0].cmd.find(params), std::string::npos) << "launched with " << l[0].cmd.size() << " bytes";
  // Install wrote it back as it was.
  EXPECT_NE(wt::ReadFile(ini).find(std::string(kKeyServerParams) + "=" + params + "\r\n"), std::string::npos);

  // A hand edit to another long value, then the server's end: the tick's
  // read gives the relaunch the whole of it.
  const std::string edited = LongParams(27041, 3000, 'y');
  gt::SetKey(ini, kKeyServerParams, edited);
  ASSERT_TRUE(gt::Kill(l[0].pid));
  l = gt::WaitForLaunches(folder.dir, 2, 5000);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_NE(l[1].cmd.find(edited), std::string::npos) << "relaunched with " << l[1].cmd.size() << " bytes";
}

TEST(LongValues, A40000ByteValueIsInvalidAndNeverWrittenBackShorter) {
  const gt::GuardianFolder folder("long_40000");
  const std::string ini = folder.dir + kSettingsFileName;
  const std::string params = LongParams(27042, 40000, 'z');
  const std::string line = std::string(kKeyServerParams) + "=" + params + "\r\n";
  wt::WriteFile(ini, wt::SettingsFileText({{kKeyServerParams, params}, {kKeyRestartTimes, std::string(40000, ' ')}}));
  ASSERT_TRUE(gt::InstallGuardian(folder.exe));
  auto l = gt::WaitForLaunches(folder.dir, 1, 10000);
  ASSERT_EQ(l.size(), 1u);
  // Invalid, so the default, as an invalid number would be.
  EXPECT_NE(l[0].cmd.find(kDefaultServerParams), std::string::npos) << l[0].cmd;
  EXPECT_NE(wt::ReadFile(ini).find(line), std::string::npos) << "written back shorter";

  ASSERT_TRUE(gt::Kill(l[0].pid));
  l = gt::WaitForLaunches(folder.dir, 2, 5000);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_NE(l[1].cmd.find(kDefaultServerParams), std::string::npos) << l[1].cmd;
  EXPECT_NE(wt::ReadFile(ini).find(line), std::string::npos);
}

}  // namespace

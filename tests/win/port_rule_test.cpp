// The guardian and the server agree about the port: parameters whose port
// the server reads by its leading digits, with the hang check on. The
// stand-in answers on the port it read; a guardian asking another port
// would hear nothing and restart a healthy server.
#include <gtest/gtest.h>

#include "settings/ServerCFG.h"
#include "support/GuardianTest.h"
#include "support/SettingsFile.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

TEST(PortRule, TheHangCheckAsksThePortTheServerTook) {
  const gt::GuardianFolder folder("port_rule");
  wt::WriteFile(folder.dir + kSettingsFileName,
                wt::SettingsFileText({{kKeyServerParams, "-game cstrike -port 29950, +map de_dust2"},
                                      {kKeyHangCheck, "1"},
                                      {kKeySilenceSeconds, "3"},
                                      // A stand-in slow to open its socket on a loaded
                                      // machine is not judged before it could answer.
                                      {kKeyGraceSeconds, "10"}}));
  ASSERT_TRUE(gt::InstallGuardian(folder.exe));
  const auto l = gt::WaitForLaunches(folder.dir, 1, 10000);
  ASSERT_EQ(l.size(), 1u);
  const auto answered = [&] {
    return wt::ReadFile(folder.dir + "QUERY.LOG").find("port=29950|got=challenged|sent=info") != std::string::npos;
  };
  EXPECT_TRUE(wt::WaitFor(answered, 60000)) << wt::ReadFile(folder.dir + "QUERY.LOG");
  Sleep(9000);  // three silence limits once it answers
  EXPECT_EQ(gt::Launches(folder.dir).size(), 1u) << "a server that answers on 29950 was restarted";
  EXPECT_TRUE(gt::Alive(l[0].pid));
}

}  // namespace

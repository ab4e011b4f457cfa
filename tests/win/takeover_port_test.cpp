// A second server started by hand from the guarded HLDS.EXE on a port of its
// own is another server: the guardian neither takes it over when its own
// ends nor terminates it when switched off, and its own port comes back.
#include <gtest/gtest.h>

#include "support/GuardedServer.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

TEST(TakeOverPort, AHandStartedServerOnAnotherPortIsLeftAlone) {
  wt::GuardedServer g("takeover_port", {});
  const std::string ini = g.Dir() + kSettingsFileName;
  ASSERT_TRUE(g.Install());
  const DWORD guarded = g.WaitForLaunch(1, 60000);
  ASSERT_NE(guarded, 0u);
  ASSERT_TRUE(wt::Answers(g.Port(), 10000));

  uint16_t otherPort;
  while ((otherPort = wt::FreeUdpPort()) == g.Port()) {
  }
  const std::string other = "\"" + g.Dir() + "HLDS.EXE\" -game cstrike -port " + std::to_string(otherPort);
  wt::Process byHand = wt::Start(other, g.Dir());
  ASSERT_NE(g.WaitForLaunch(2, 60000), 0u);
  ASSERT_TRUE(wt::Answers(otherPort, 10000));

  // The guarded one ends: the guardian starts its own again, on its port.
  ASSERT_TRUE(gt::Kill(guarded));
  const DWORD back = g.WaitForLaunch(3, 60000);
  ASSERT_NE(back, 0u) << "the hand-started server was taken over instead";
  EXPECT_NE(gt::Launches(g.Dir())[2].cmd.find("-port " + std::to_string(g.Port())), std::string::npos);
  EXPECT_TRUE(wt::Answers(g.Port(), 10000)) << "the guarded port stays down";

  // Switched off: its own goes, the other stays.
  gt::SetKey(ini, kKeyStartServer, "0");
  EXPECT_TRUE(wt::WaitFor([&] { return !gt::Alive(back); }, 60000));
  Sleep(2000);
  EXPECT_TRUE(gt::Alive(byHand.pid)) << "the switch-off ended the hand-started server";
  // On again: its own once more, the other still untouched.
  gt::SetKey(ini, kKeyStartServer, "1");
  const DWORD again = g.WaitForLaunch(4, 60000);
  ASSERT_NE(again, 0u);
  Sleep(1500);
  EXPECT_EQ(gt::Launches(g.Dir()).size(), 4u);
  EXPECT_TRUE(gt::Alive(again));
  EXPECT_TRUE(gt::Alive(byHand.pid));
  EXPECT_TRUE(wt::Answers(g.Port(), 10000));
  byHand.Kill();
}

}  // namespace

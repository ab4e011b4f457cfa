// With the feature off a silent server is left alone and is never even
// asked, whatever the other three keys say.
#include <gtest/gtest.h>

#include "support/GuardedServer.h"

using namespace zn;

namespace {

TEST(HangOff, SilentServerIsLeftAloneAndNeverQueried) {
  wt::GuardedServer g("hang_off",
                      {wt::Key(kKeyHangCheck, "0"), wt::Key(kKeySilenceSeconds, "3"), wt::Key(kKeyGraceSeconds, "0")});
  g.Switch("SILENT.TXT", true);
  ASSERT_TRUE(g.Install());
  DWORD pid = g.WaitForLaunch(1, 60000);
  ASSERT_NE(pid, 0u);
  wt::Watched server(pid);
  Sleep(8000);
  EXPECT_TRUE(server.Running());
  EXPECT_EQ(g.ServerPids().size(), 1u);
  EXPECT_FALSE(g.QueryLogExists());  // not one datagram reached the server
}

}  // namespace

// A server that keeps answering is never touched, whether it answers in the
// current form only or with the older reply as well.
#include <gtest/gtest.h>

#include "support/GuardedServer.h"

using namespace zn;

namespace {

TEST(HangAnswering, AnsweringServerIsLeftRunning) {
  wt::GuardedServer g("hang_answering",
                      {wt::Key(kKeyHangCheck, "1"), wt::Key(kKeySilenceSeconds, "3"),
                       wt::Key(kKeyGraceSeconds, "2")});
  ASSERT_TRUE(g.Install());
  DWORD pid = g.WaitForLaunch(1, 60000);
  ASSERT_NE(pid, 0u);
  wt::Watched server(pid);
  ASSERT_TRUE(wt::WaitFor([&] { return g.Queries(pid, "info") >= 1; }, 60000));

  // Well past grace and threshold, a query about every second, each answered.
  Sleep(7000);
  EXPECT_TRUE(server.Running());
  EXPECT_GE(g.Queries(pid, "info"), 5);

  g.Switch("GOLDSRC.TXT", true);
  ASSERT_TRUE(wt::WaitFor([&] { return g.Queries(pid, "m+info") >= 1; }, 60000));
  Sleep(5000);
  EXPECT_TRUE(server.Running());
  EXPECT_GE(g.Queries(pid, "m+info"), 3);
  EXPECT_EQ(g.ServerPids().size(), 1u);
}

}  // namespace

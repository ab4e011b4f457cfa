// A daily restart under the real clock on a server that never empties: with
// a wait of one minute it is restarted when the minute is over, and once.
#include <gtest/gtest.h>

#include "support/GuardedServer.h"
#include "support/ScheduledTime.h"

using namespace zn;

namespace {

TEST(ScheduleWaitOver, BusyServerIsRestartedWhenTheWaitEnds) {
  wt::GuardedServer g("schedule_wait_over", {wt::Key(kKeyEmptyWaitMinutes, "1")});
  wt::WriteFile(g.Dir() + "PLAYERS.TXT", "3 1");  // two people and a bot
  ASSERT_TRUE(g.Install());
  const DWORD first = g.WaitForLaunch(1, 60000);
  ASSERT_NE(first, 0u);
  wt::Watched one(first);

  const wt::ScheduledTime when = wt::ScheduleSoon(g.Dir() + kSettingsFileName);
  Sleep(wt::Until(when.at + 50000));
  EXPECT_TRUE(one.Running()) << "restarted before the wait was over";
  EXPECT_GE(g.Queries(first, "info"), 10);

  ASSERT_TRUE(one.WaitEnd(25000)) << "not restarted when the wait ended";
  EXPECT_GE(GetTickCount() - when.at, 58000u);
  EXPECT_EQ(one.ExitCode(), 0u);
  const DWORD second = g.WaitForLaunch(2, 60000);
  ASSERT_NE(second, 0u);
  wt::Watched two(second);
  Sleep(5000);
  EXPECT_TRUE(two.Running());
  EXPECT_EQ(g.ServerPids().size(), 2u);

  const std::vector<wt::LoggedEvent> restarts = wt::LoggedScheduledRestarts(5000);
  ASSERT_EQ(restarts.size(), 1u);
  EXPECT_EQ(restarts[0].strings, (std::vector<std::string>{std::to_string(first), when.text, "2", "1"}));
}

}  // namespace

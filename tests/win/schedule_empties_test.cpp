// A daily restart under the real clock: a time a minute ahead, a server with
// two people on who then leave. It is restarted only once it is empty, and
// exactly once; until the time it is never even asked.
#include <gtest/gtest.h>

#include "support/GuardedServer.h"
#include "support/ScheduledTime.h"

using namespace zn;

namespace {

TEST(ScheduleEmpties, RestartedOnceTheLastPlayerHasLeft) {
  wt::GuardedServer g("schedule_empties", {wt::Key(kKeyEmptyWaitMinutes, "5")});
  wt::WriteFile(g.Dir() + "PLAYERS.TXT", "2 0");
  ASSERT_TRUE(g.Install());
  const DWORD first = g.WaitForLaunch(1, 60000);
  ASSERT_NE(first, 0u);
  wt::Watched one(first);

  const wt::ScheduledTime when = wt::ScheduleSoon(g.Dir() + kSettingsFileName);
  Sleep(wt::Until(when.at - 1500));
  EXPECT_FALSE(g.QueryLogExists()) << "asked before the time";

  // From the time on it is asked who is on, and with two people it stays.
  Sleep(wt::Until(when.at + 6000));
  EXPECT_TRUE(one.Running());
  EXPECT_GE(g.Queries(first, "info"), 2);
  wt::WriteFile(g.Dir() + "PLAYERS.TXT", "1 0");
  Sleep(4000);
  EXPECT_TRUE(one.Running());

  wt::WriteFile(g.Dir() + "PLAYERS.TXT", "0 0");
  ASSERT_TRUE(one.WaitEnd(10000)) << "not restarted once empty";
  EXPECT_EQ(one.ExitCode(), 0u);
  const DWORD second = g.WaitForLaunch(2, 60000);
  ASSERT_NE(second, 0u);
  wt::Watched two(second);

  Sleep(8000);  // and not again
  EXPECT_TRUE(two.Running());
  EXPECT_EQ(g.ServerPids().size(), 2u);

  const std::vector<wt::LoggedEvent> restarts = wt::LoggedScheduledRestarts(5000);
  ASSERT_EQ(restarts.size(), 1u);
  EXPECT_EQ(restarts[0].type, EVENTLOG_INFORMATION_TYPE);
  EXPECT_EQ(restarts[0].strings, (std::vector<std::string>{std::to_string(first), when.text, "0", "0"}));
}

}  // namespace

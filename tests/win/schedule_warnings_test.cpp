// A daily restart under the real clock on a server people stay on, with the
// console on: past its one-minute wait the players are warned the times that
// still lay ahead (1 min, 10 s), then the server is asked to quit and ends
// by itself.
#include <gtest/gtest.h>

#include "framework/AnsiText.h"
#include "support/GuardedServer.h"
#include "support/ScheduledTime.h"

using namespace zn;

namespace {

TEST(ScheduleWarnings, PeopleStillOnAreWarnedThenTheServerQuits) {
  wt::GuardedServer g("schedule_warnings", {wt::Key(kKeyEmptyWaitMinutes, "1"), wt::Key(kKeyConsole, "1")});
  wt::WriteFile(g.Dir() + "PLAYERS.TXT", "3 1");
  wt::WriteFile(g.Dir() + "QUIT.TXT", "200");
  ASSERT_TRUE(g.Install());
  const DWORD first = g.WaitForLaunch(1, 60000);
  ASSERT_NE(first, 0u);
  wt::Watched one(first);

  const wt::ScheduledTime when = wt::ScheduleSoon(g.Dir() + kSettingsFileName);
  ASSERT_TRUE(wt::WaitFor([&] { return !wt::LinesOf(g.Dir() + "SAY.LOG", first).empty(); }, wt::Until(when.at) + 20000))
      << "no warning; typed: " << wt::ReadFile(g.Dir() + "COMMANDS.LOG");
  const DWORD firstSaid = GetTickCount();
  ASSERT_TRUE(one.WaitEnd(wt::Until(when.at + 60000) + 30000)) << "not ended after its wait";
  // The console's editor takes ASCII alone: the Chinese default goes in its English form.
  EXPECT_EQ(wt::LinesOf(g.Dir() + "SAY.LOG", first),
            (std::vector<std::string>{"via=console|text=Server restarts in 1 min (scheduled restart)",
                                      "via=console|text=Server restarts in 10 s (scheduled restart)"}));
  EXPECT_LE(firstSaid - when.at, 20000u) << "the one-minute warning came late";
  EXPECT_EQ(wt::LinesOf(g.Dir() + "END.LOG", first), std::vector<std::string>{"end=quit|via=console"});
  EXPECT_EQ(one.ExitCode(), 0u);
  ASSERT_NE(g.WaitForLaunch(2, 60000), 0u);
  const std::vector<wt::LoggedEvent> restarts = wt::LoggedScheduledRestarts(5000);
  ASSERT_EQ(restarts.size(), 1u);
  EXPECT_EQ(restarts[0].strings, (std::vector<std::string>{std::to_string(first), when.text, "2", "1"}));
}

}  // namespace

namespace {

// Through the remote console the Chinese default goes as it is, in the
// chat's UTF-8; then the server is asked to quit the same way.
TEST(ScheduleWarnings, ThroughTheRemoteConsoleTheChineseTextGoesInUtf8) {
  wt::GuardedServer g("schedule_warnings_rcon",
                      {wt::Key(kKeyEmptyWaitMinutes, "1"), wt::Key(kKeyRconPassword, "warn-pass")});
  wt::WriteFile(g.Dir() + "PLAYERS.TXT", "2");
  wt::WriteFile(g.Dir() + "RCON.TXT", "warn-pass");
  ASSERT_TRUE(g.Install());
  const DWORD first = g.WaitForLaunch(1, 60000);
  ASSERT_NE(first, 0u);
  wt::Watched one(first);

  const wt::ScheduledTime when = wt::ScheduleSoon(g.Dir() + kSettingsFileName);
  ASSERT_TRUE(one.WaitEnd(wt::Until(when.at + 60000) + 30000)) << "not ended after its wait";
  EXPECT_EQ(wt::LinesOf(g.Dir() + "SAY.LOG", first),
            (std::vector<std::string>{"via=rcon|text=" + AnsiToUtf8("服务器将在 1 分钟后重启（定时重启）"),
                                      "via=rcon|text=" + AnsiToUtf8("服务器将在 10 秒后重启（定时重启）")}))
      << wt::ReadFile(g.Dir() + "RCON.LOG");
  EXPECT_EQ(wt::LinesOf(g.Dir() + "END.LOG", first), std::vector<std::string>{"end=quit|via=rcon"});
}

}  // namespace

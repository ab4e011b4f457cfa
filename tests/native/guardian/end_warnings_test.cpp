// The warnings before a forced end: which of 5 min, 1 min and 10 s a wait
// still owes, against the forced end's time, and their texts.
#include <gtest/gtest.h>

#include <vector>

#include "guardian/EndWarnings.h"

using namespace zn;

namespace {

// Every warning a wait sends, ticking once a second from its start to the
// forced end: the seconds left each said, at the second it was sent.
std::vector<std::pair<int, int>> Sent(int waitSeconds, int firstTick = 0) {
  EndWarnings w;
  const uint64_t since = 50'000;
  w.Begin(since, since + waitSeconds * 1000ull);
  std::vector<std::pair<int, int>> sent;
  for (int s = firstTick; s <= waitSeconds; ++s)
    if (std::optional<int> left = w.Due(since + s * 1000ull)) sent.emplace_back(s, *left);
  return sent;
}

TEST(EndWarnings, OnlyThoseThatStillLieAhead) {
  using P = std::vector<std::pair<int, int>>;
  EXPECT_EQ(Sent(30 * 60), (P{{25 * 60, 300}, {29 * 60, 60}, {30 * 60 - 10, 10}}));
  EXPECT_EQ(Sent(300), (P{{0, 300}, {240, 60}, {290, 10}}));  // the first one at once
  EXPECT_EQ(Sent(299), (P{{239, 60}, {289, 10}}));
  EXPECT_EQ(Sent(60), (P{{0, 60}, {50, 10}}));  // a one-minute wait: 1 min, then 10 s
  EXPECT_EQ(Sent(59), (P{{49, 10}}));
  EXPECT_EQ(Sent(10), (P{{0, 10}}));
  EXPECT_EQ(Sent(9), P{});
  EXPECT_EQ(Sent(0), P{});
  // Heard late (nobody known to be on until then): the latest due, not the earlier ones.
  EXPECT_EQ(Sent(600, 545), (P{{545, 60}, {590, 10}}));
}

TEST(EndWarnings, Texts) {
  const WarningText def = WarningFor("", Outcome::ScheduledRestart, 300);
  EXPECT_EQ(def.text, "服务器将在 5 分钟后重启（定时重启）");
  EXPECT_EQ(def.ascii, "Server restarts in 5 min (scheduled restart)");
  const WarningText upd = WarningFor("", Outcome::UpdateEnding, 10);
  EXPECT_EQ(upd.text, "服务器将在 10 秒后重启（游戏更新）");
  EXPECT_EQ(upd.ascii, "Server restarts in 10 s (game update)");
  const WarningText own = WarningFor("Map change soon, save your stuff", Outcome::ScheduledRestart, 60);
  EXPECT_EQ(own.text, "Map change soon, save your stuff (1 min)");
  EXPECT_EQ(own.ascii, own.text);
  const WarningText zh = WarningFor("即将维护", Outcome::ScheduledRestart, 60);
  EXPECT_EQ(zh.text, "即将维护（1 分钟）");
  EXPECT_EQ(zh.ascii, "Server restarts in 1 min (scheduled restart)");
  EXPECT_TRUE(PrintableAscii(zh.ascii));
  EXPECT_FALSE(PrintableAscii("tab\there"));
}

}  // namespace

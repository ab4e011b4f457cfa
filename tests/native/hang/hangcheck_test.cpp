// The hang decision against a fake clock and a fake query channel, and the
// four settings keys that drive it.
#include <gtest/gtest.h>

#include "FakeProfile.h"
#include "FakeQueryChannel.h"
#include "hang/HangCheck.h"
#include "settings/ServerCFG.h"

using namespace zn;

namespace {

const std::string kChallenge = std::string(4, '\xFF') + "A" + "\x01\x02\x03\x04";
const std::string& kInfo = kFakeInfoReply;

struct HangCheckTest : ::testing::Test {
  uint64_t now = 1000000;
  FakeQueryChannel channel;
  HangCheck check{channel, [this] { return now; }};
  HangSettings on{true, 27015, 10, 30};

  // Advances one second and ticks.
  bool TickAfter(uint64_t ms = 1000) {
    now += ms;
    return check.Tick(on);
  }
  // Ticks once a second until hung; the seconds since the start.
  int SecondsUntilHung(int limit = 1000) {
    for (int s = 1; s <= limit; ++s)
      if (TickAfter()) return s;
    return -1;
  }
};

TEST_F(HangCheckTest, SilentServerIsHungAfterGraceAndThreshold) {
  check.Launched();
  // Grace 30 s is longer than the 10 s threshold: the grace decides.
  EXPECT_EQ(SecondsUntilHung(), 30);
  EXPECT_EQ(channel.sent.size(), 29u);  // one query per tick, none on the verdict

  now += 5000;
  check.Launched();  // the relaunched server gets the whole grace again
  EXPECT_EQ(SecondsUntilHung(), 30);

  on.GraceSeconds = 0;  // with no grace, the threshold alone counts, from the first query
  check.Launched();
  EXPECT_EQ(SecondsUntilHung(), 11);
}

TEST_F(HangCheckTest, ReplyResetsTheTimer) {
  on.GraceSeconds = 0;
  check.Launched();
  for (int s = 0; s < 100; ++s) {
    channel.inbox.push_back(kInfo);
    ASSERT_FALSE(TickAfter()) << s;
  }
  // Then it falls silent: hung once 10 s have passed since the last reply.
  EXPECT_EQ(SecondsUntilHung(), 10);
}

TEST_F(HangCheckTest, ChallengeIsAnsweredButIsNoSignOfLife) {
  on.GraceSeconds = 0;
  check.Launched();
  channel.inbox.push_back(kChallenge);
  EXPECT_FALSE(TickAfter());
  ASSERT_FALSE(channel.sent.empty());
  EXPECT_EQ(channel.sent.back().second, BuildInfoRequest(QueryChallenge{1, 2, 3, 4}));
  EXPECT_EQ(channel.sent.back().first, 27015);
  EXPECT_EQ(SecondsUntilHung(), 10);  // 10 s after the first query, the challenge notwithstanding

  check.Launched();  // the new server's first request carries no old challenge
  EXPECT_FALSE(TickAfter());
  EXPECT_EQ(channel.sent.back().second, BuildInfoRequest());
}

TEST_F(HangCheckTest, EndlessStreamNeitherHoldsTheTickNorCountsAsLife) {
  on.GraceSeconds = 0;
  check.Launched();
  channel.endless = kChallenge;
  EXPECT_FALSE(TickAfter());
  EXPECT_EQ(channel.receives, HangCheck::kMaxDatagramsPerTick);
  EXPECT_EQ(channel.sent.size(), 1u);
  EXPECT_EQ(SecondsUntilHung(), 10);
}

TEST_F(HangCheckTest, FeatureOffSendsAndReadsNothing) {
  HangSettings off = on;
  off.Enabled = false;
  check.Launched();
  channel.inbox.push_back(kInfo);
  for (int s = 0; s < 1000; ++s) {
    now += 1000;
    ASSERT_FALSE(check.Tick(off));
  }
  EXPECT_TRUE(channel.sent.empty());
  EXPECT_EQ(channel.receives, 0);

  // Switched on long after the launch: silence counts from the first query,
  // and the grace is long over.
  EXPECT_EQ(SecondsUntilHung(), 11);
}

TEST_F(HangCheckTest, OtherPortRestartsTheCount) {
  on.GraceSeconds = 0;
  check.Launched();
  for (int s = 0; s < 8; ++s) ASSERT_FALSE(TickAfter());
  on.QueryPort = 27016;
  EXPECT_EQ(SecondsUntilHung(), 11);
  EXPECT_EQ(channel.sent.back().first, 27016);
}

TEST_F(HangCheckTest, QueriesThatCannotGoOutNeverCondemnTheServer) {
  on.GraceSeconds = 0;
  check.Launched();
  channel.refuseSend = true;
  for (int s = 0; s < 100; ++s) ASSERT_FALSE(TickAfter());
  channel.refuseSend = false;
  EXPECT_EQ(SecondsUntilHung(), 10);  // counted from the last query that could not go out
}

TEST(HangSettingsRead, DefaultsAndValueRules) {
  const std::string file = "C:\\srv\\ZNTP.INI";
  struct Row {
    const char* params;
    std::vector<std::pair<const char*, const char*>> keys;
    HangSettings expected;
  };
  const Row rows[] = {
      {kDefaultServerParams, {}, {false, 27015, 60, 120}},
      {"-game cstrike -port 27016 +map de_dust2", {}, {false, 27016, 60, 120}},
      {"-PORT \"27017\" -port 27018", {}, {false, 27017, 60, 120}},  // the first, as the server takes it
      {"-port", {}, {false, 27015, 60, 120}},
      {"-port 70000", {}, {false, 27015, 60, 120}},
      {"-port abc", {}, {false, 27015, 60, 120}},
      {"+port 27019", {}, {false, 27019, 60, 120}},  // the same setting as "-port"
      {"-game cstrike -port 29950, +map de_dust2", {}, {false, 29950, 60, 120}},  // its leading digits
      {"", {}, {false, 27015, 60, 120}},
      {"-port 27016",
       {{kKeyHangCheck, "1"}, {kKeyQueryPort, "27020"}, {kKeySilenceSeconds, "3"}, {kKeyGraceSeconds, "0"}},
       {true, 27020, 3, 0}},
      {"-port 27016",
       {{kKeyHangCheck, "2"}, {kKeyQueryPort, "0x6990"}, {kKeySilenceSeconds, "86400"}, {kKeyGraceSeconds, "86400"}},
       {true, 27024, 86400, 86400}},
      // Out of range or not integers: the defaults, the port taken from the parameters.
      {"-port 27016",
       {{kKeyHangCheck, "yes"}, {kKeyQueryPort, "0"}, {kKeySilenceSeconds, "2"}, {kKeyGraceSeconds, "-1"}},
       {false, 27016, 60, 120}},
      {"-port 27016",
       {{kKeyHangCheck, ""}, {kKeyQueryPort, "65536"}, {kKeySilenceSeconds, "86401"}, {kKeyGraceSeconds, "86401"}},
       {false, 27016, 60, 120}},
      {"-port 27016",
       {{kKeyHangCheck, "0"}, {kKeyQueryPort, "27020 "}, {kKeySilenceSeconds, "ten"}, {kKeyGraceSeconds, ""}},
       {false, 27016, 60, 120}},
  };
  for (const Row& row : rows) {
    FakeProfile p;
    TIniFile ini{p, file};
    for (auto& [k, v] : row.keys) p.Set(file, k, v);
    HangSettings s = ReadHangSettings(ini, row.params);
    SCOPED_TRACE(std::string(row.params) + (row.keys.empty() ? "" : " / " + std::string(row.keys[0].second)));
    EXPECT_EQ(s.Enabled, row.expected.Enabled);
    EXPECT_EQ(s.QueryPort, row.expected.QueryPort);
    EXPECT_EQ(s.SilenceSeconds, row.expected.SilenceSeconds);
    EXPECT_EQ(s.GraceSeconds, row.expected.GraceSeconds);
    EXPECT_TRUE(p.writes.empty());  // read, never written
  }
}

// Asked where the server answers: its +ip, else the loopback interface; a
// change of it is a new exchange, its silence counted afresh.
TEST_F(HangCheckTest, TheServerIsAskedAtTheAddressItServes) {
  sServerCFG cfg;
  cfg.Hang = on;
  cfg.ServerParams = "-game cstrike +ip 127.0.0.2 -port 27015";
  const WatchedServer server{nullptr, 1, true, true, false};
  check.Launched();
  now += 1000;
  check.Look(server, cfg);
  EXPECT_EQ(channel.lastAddress, 0x7F000002u);
  cfg.ServerParams = "-game cstrike -port 27015";
  now += 1000;
  check.Look(server, cfg);
  EXPECT_EQ(channel.lastAddress, kLoopbackAddress);
  check.Tick(on, false, 0x7F000003);
  EXPECT_EQ(channel.lastAddress, 0x7F000003u);
}

}  // namespace

// The scheduled restart's wait for an empty server, through the guardian's
// tick: a settings file and processes in memory, a server answering the
// queries with the players and bots the test sets, a fake local clock and a
// fake tick clock that advance together.
#include <gtest/gtest.h>

#include "FakeEventSink.h"
#include "FakeGuardianHost.h"
#include "FakeProcesses.h"
#include "FakeProfile.h"
#include "FakeQueryChannel.h"
#include "guardian/Guardian.h"
#include "schedule/ScheduledRestart.h"
#include "settings/ServerCFG.h"

using namespace zn;

namespace {


struct ScheduledRestartTest : ::testing::Test {
  // The guardian starts at 04:59:30 local time, unless a test says otherwise.
  uint64_t now = 7'000'000;
  const uint64_t startedAt = now;
  int startSecond = 4 * 3600 + 59 * 60 + 30;
  int64_t clockShiftSeconds = 0;  // the local clock set forward or back

  int players = 0, bots = 0;
  bool silent = false;
  FakeQueryChannel channel;
  HangCheck check{channel, [this] { return now; }};
  ScheduledRestart restart{[this] { return Local(); }, [this] { return now; }};
  FakeProcesses procs;
  GuardianOnFakeHost g{procs};
  FakeEventSink sink;
  EventRecorder rec{sink, [this] { return now; }};

  LocalTime Local() const {
    const int64_t s = startSecond + static_cast<int64_t>((now - startedAt) / 1000) + clockShiftSeconds;
    return {2026, 6, 1 + static_cast<int>(s / 86400), static_cast<int>(s / 3600 % 24), static_cast<int>(s / 60 % 60)};
  }
  // Seconds from 05:00:00 on the tick clock (negative before it).
  int64_t SecondsAfterFive() const { return startSecond - 5 * 3600 + static_cast<int64_t>((now - startedAt) / 1000); }

  void SetUp() override {
    channel.answer = [this] { return silent ? std::string() : FakeInfoReply(players, bots); };
    restart.AskThrough(check);
    g.AddWatch(check);
    g.AddWatch(restart);
    g.AddSink(rec);
  }
  void Set(const char* key, const char* value) { g.Set(key, value); }
  void Start() {
    g.Execute();
    g.terminated = false;  // the tests go on ticking a serving guardian
  }
  void Tick() {
    now += 1000;
    g.Tick();
  }
  // Ticks once a second until the server launched last has been terminated;
  // the seconds after 05:00 at that tick, or -1000 when it never was.
  int64_t TicksUntilTerminated(int limit) {
    void* h = ServerProcess.hProcess;
    for (int i = 0; i < limit; ++i) {
      Tick();
      if (!Running(h)) return SecondsAfterFive();
    }
    return -1000;
  }
  void TicksUntil(int64_t secondsAfterFive) {
    while (SecondsAfterFive() < secondsAfterFive) Tick();
  }
  bool Running() { return Running(ServerProcess.hProcess); }
  bool Running(void* process) { return procs.procs[procs.processOf.at(process)].running; }
  // The scheduled restarts' entries.
  std::vector<EventEntry> Restarts() const {
    std::vector<EventEntry> out;
    for (const EventEntry& e : sink.entries)
      if (e.id == EventId::ScheduledRestart) out.push_back(e);
    return out;
  }
  std::vector<std::string> Entry(uint32_t pid, const char* time, const char* humans, const char* minutes) {
    return {std::to_string(pid), time, humans, minutes};
  }
};

TEST_F(ScheduledRestartTest, PlayersLeaveBeforeTheWaitEnds) {
  Set(kKeyRestartTimes, "05:00");
  Set(kKeyEmptyWaitMinutes, "5");
  players = 2;
  Start();
  const uint32_t pid = ServerProcess.dwProcessId;
  TicksUntil(-1);
  EXPECT_TRUE(channel.sent.empty());  // nothing is asked before the time
  EXPECT_EQ(channel.receives, 0);

  TicksUntil(120);
  EXPECT_TRUE(Running());
  EXPECT_EQ(channel.sent.size(), 121u);  // from 05:00 on, once a tick
  players = 1;
  TicksUntil(150);
  EXPECT_TRUE(Running());

  players = 0;
  EXPECT_EQ(TicksUntilTerminated(10), 152);  // the reply to the query sent at 151
  ASSERT_EQ(Restarts().size(), 1u);
  EXPECT_EQ(Restarts()[0].strings, Entry(pid, "05:00", "0", "2"));

  EXPECT_TRUE(channel.open);
  Tick();
  EXPECT_EQ(procs.launches(), 2u);  // the next tick starts it again
  Tick();
  EXPECT_FALSE(channel.open);  // the socket goes with the wait, the hang check being off
  const size_t asked = channel.sent.size();
  TicksUntil(3600);
  EXPECT_EQ(procs.launches(), 2u);  // exactly once
  EXPECT_EQ(channel.sent.size(), asked);  // and asked no more, the hang check being off
}

TEST_F(ScheduledRestartTest, WaitEndsWithPlayersStillOn) {
  Set(kKeyRestartTimes, "05:00");
  Set(kKeyEmptyWaitMinutes, "1");
  players = 3;
  bots = 1;
  Start();
  const uint32_t pid = ServerProcess.dwProcessId;
  EXPECT_EQ(TicksUntilTerminated(1000), 60);
  ASSERT_EQ(Restarts().size(), 1u);
  EXPECT_EQ(Restarts()[0].strings, Entry(pid, "05:00", "2", "1"));
  TicksUntil(3600);
  EXPECT_EQ(procs.launches(), 2u);
}

TEST_F(ScheduledRestartTest, NoWaitRestartsAtTheTime) {
  Set(kKeyRestartTimes, "05:00");
  Set(kKeyEmptyWaitMinutes, "0");
  players = 12;
  Start();
  EXPECT_EQ(TicksUntilTerminated(1000), 0);
  ASSERT_EQ(Restarts().size(), 1u);
  EXPECT_EQ(Restarts()[0].strings[2], "?");  // not a reply yet
}

TEST_F(ScheduledRestartTest, BotsOnlyCountAsEmpty) {
  Set(kKeyRestartTimes, "05:00");
  players = 5;
  bots = 5;
  Start();
  EXPECT_EQ(TicksUntilTerminated(1000), 1);
  ASSERT_EQ(Restarts().size(), 1u);
  EXPECT_EQ(Restarts()[0].strings[2], "0");
}

TEST_F(ScheduledRestartTest, SilentServerIsRestartedAfterTenSeconds) {
  Set(kKeyRestartTimes, "05:00");
  silent = true;
  Start();
  EXPECT_EQ(TicksUntilTerminated(1000), 10);
  ASSERT_EQ(Restarts().size(), 1u);
  EXPECT_EQ(Restarts()[0].strings[2], "?");

  // One that falls silent with people on: 10 s after its last reply (to the
  // query sent before it fell silent), and the record names the people it
  // last reported.
  Set(kKeyRestartTimes, "05:00,06:00");
  silent = false;
  players = 4;
  TicksUntil(3600 + 30);
  silent = true;
  EXPECT_EQ(TicksUntilTerminated(1000), 3600 + 41);
  ASSERT_EQ(Restarts().size(), 2u);
  EXPECT_EQ(Restarts()[1].strings[1], "06:00");
  EXPECT_EQ(Restarts()[1].strings[2], "4");
}

TEST_F(ScheduledRestartTest, LaunchDuringTheWaitIsTheRestart) {
  Set(kKeyRestartTimes, "05:00");
  players = 2;
  Start();
  TicksUntil(30);
  procs.EndProcess(ServerProcess.hProcess, 1);  // the server ends on its own
  Tick();
  EXPECT_EQ(procs.launches(), 2u);
  players = 0;  // the new server is empty: it is not restarted for all that
  const size_t asked = channel.sent.size();
  TicksUntil(3600);
  EXPECT_EQ(procs.launches(), 2u);
  EXPECT_TRUE(Running());
  EXPECT_TRUE(Restarts().empty());
  EXPECT_EQ(channel.sent.size(), asked);
}

TEST_F(ScheduledRestartTest, SwitchedOffServerIsNotRestarted) {
  Set(kKeyRestartTimes, "05:00,05:30");
  players = 2;
  Start();
  TicksUntil(30);
  Set(kKeyStartServer, "0");  // during the wait
  Tick();
  EXPECT_FALSE(Running());
  TicksUntil(35 * 60);  // off at 05:30 too
  Set(kKeyStartServer, "1");
  Tick();
  ASSERT_EQ(procs.launches(), 2u);
  players = 0;
  TicksUntil(3600);
  EXPECT_TRUE(Running());
  EXPECT_EQ(procs.launches(), 2u);
  EXPECT_TRUE(Restarts().empty());
}

// Started a moment before the time, the first tick already past it: the
// body's own look at the clock makes the time count.
TEST_F(ScheduledRestartTest, TimeBetweenTheStartAndTheFirstTickStillComes) {
  startSecond = 4 * 3600 + 59 * 60 + 59;
  Set(kKeyRestartTimes, "05:00");
  Start();
  EXPECT_EQ(TicksUntilTerminated(10), 1);  // asked at the first tick, 05:00:00; empty at the next
}

TEST_F(ScheduledRestartTest, NotYetLaunchedIsNotRestarted) {
  Set(kKeyStartServer, "0");
  Set(kKeyRestartTimes, "05:00");
  Start();
  TicksUntil(10);
  EXPECT_EQ(procs.launches(), 0u);
  Set(kKeyStartServer, "1");  // launched after the time: that is the restart
  Tick();
  TicksUntil(600);
  EXPECT_EQ(procs.launches(), 1u);
  EXPECT_TRUE(channel.sent.empty());
}

TEST_F(ScheduledRestartTest, ClockSetBackAfterTheRestartDoesNotRepeatIt) {
  Set(kKeyRestartTimes, "05:00");
  Start();
  EXPECT_EQ(TicksUntilTerminated(100), 1);
  TicksUntil(600);
  clockShiftSeconds = -3600;  // 05:10 becomes 04:10
  TicksUntil(3 * 3600);
  EXPECT_EQ(procs.launches(), 2u);
  EXPECT_EQ(Restarts().size(), 1u);
}

TEST_F(ScheduledRestartTest, ClockSetForwardOverTheTimeRestartsOnce) {
  Set(kKeyRestartTimes, "05:30");
  Start();
  TicksUntil(0);
  clockShiftSeconds = 3600;  // 05:00 becomes 06:00
  Tick();
  Tick();
  EXPECT_FALSE(procs.procs[0].running);
  TicksUntil(3600);
  EXPECT_EQ(procs.launches(), 2u);
  ASSERT_EQ(Restarts().size(), 1u);
  EXPECT_EQ(Restarts()[0].strings[1], "05:30");
}

TEST_F(ScheduledRestartTest, WithoutTheKeysNothingIsEverSent) {
  players = 0;
  Start();
  TicksUntil(86400);
  EXPECT_TRUE(channel.sent.empty());
  EXPECT_EQ(channel.receives, 0);
  EXPECT_EQ(procs.launches(), 1u);

  // Times that are all invalid are the same as none.
  Set(kKeyRestartTimes, "25:00,5:7");
  Set(kKeyEmptyWaitMinutes, "0");
  TicksUntil(86400 + 3600);
  EXPECT_TRUE(channel.sent.empty());
  EXPECT_EQ(procs.launches(), 1u);
}

// With the hang check on as well, both are served by one query a tick.
TEST_F(ScheduledRestartTest, HangCheckOnSharesTheOneQuery) {
  Set(kKeyHangCheck, "1");
  Set(kKeyGraceSeconds, "0");
  Set(kKeyRestartTimes, "05:00");
  players = 3;
  Start();
  TicksUntil(-10);
  const size_t before = channel.sent.size();
  TicksUntil(100);
  EXPECT_EQ(channel.sent.size(), before + 110);
  EXPECT_TRUE(Running());
  players = 0;
  EXPECT_EQ(TicksUntilTerminated(10), 102);
  ASSERT_EQ(Restarts().size(), 1u);
  EXPECT_EQ(Restarts()[0].strings[2], "0");
  TicksUntil(110);
  EXPECT_TRUE(channel.open);  // the hang check still asks
}

}  // namespace

namespace {

// A value with entries that are not times is told once per change of the
// value, however many ticks read it; the full-width forms restart on time.
TEST_F(ScheduledRestartTest, EntriesLeftOutAreToldOncePerValue) {
  auto leftOut = [this] {
    std::vector<std::vector<std::string>> out;
    for (const EventEntry& e : sink.entries)
      if (e.id == EventId::RestartTimesLeftOut) out.push_back(e.strings);
    return out;
  };
  Set(kKeyRestartTimes, "05:00，5:30");
  Start();
  for (int i = 0; i < 5; ++i) Tick();
  ASSERT_EQ(leftOut().size(), 1u);
  EXPECT_EQ(leftOut()[0], (std::vector<std::string>{"5:30", "05:00"}));
  for (const EventEntry& e : sink.entries)
    if (e.id == EventId::RestartTimesLeftOut) {
      EXPECT_EQ(e.type, EventType::Warning);
    }

  Set(kKeyRestartTimes, "０５：００");  // nothing left out: nothing told
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(leftOut().size(), 1u);
  Set(kKeyRestartTimes, "xx");
  for (int i = 0; i < 3; ++i) Tick();
  ASSERT_EQ(leftOut().size(), 2u);
  EXPECT_EQ(leftOut()[1], (std::vector<std::string>{"xx", "-"}));

  // Back to the full-width value: 05:00 comes and the empty server restarts.
  Set(kKeyRestartTimes, "０５：００");
  EXPECT_EQ(TicksUntilTerminated(60), 1);
  EXPECT_EQ(leftOut().size(), 2u);
}

}  // namespace

namespace {

struct WarnedLines final : IServerLines {
  bool reaches = true;
  std::vector<std::pair<int64_t, std::string>> said;  // seconds after 05:00, text
  std::vector<std::string> sent;
  std::function<int64_t()> when;
  bool Reaches(const sServerCFG&) override { return reaches; }
  void Send(const std::string& line) override { sent.push_back(line); }
  void Say(const WarningText& w) override { said.emplace_back(when(), w.ascii); }
};

// People still on at a wait's end are warned the times that still lay
// ahead, then the server is asked to quit; one that empties is ended at once.
TEST(ScheduledRestartWarnings, PeopleStillOnAreWarnedBeforeTheForcedEnd) {
  struct Row {
    const char* wait;
    int humans;
    std::vector<int64_t> warnedAt;
  };
  const Row rows[] = {
      {"6", 2, {60, 300, 350}},  // 5 min, 1 min, 10 s before 06:00 past five
      {"1", 2, {1, 50}},         // a minute: only 1 min and 10 s lie ahead (the first once the count is in)
      {"1", 0, {}},              // nobody on: ended at once, nobody to warn
      {"0", 3, {}},              // no wait: no warning
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.wait);
    struct Case : ScheduledRestartTest {
      void TestBody() override {}
    } t;
    t.SetUp();
    WarnedLines lines;
    lines.when = [&t] { return t.SecondsAfterFive(); };
    t.restart.WarnThrough(lines);
    t.g.SetServerLines(lines);
    t.Set(kKeyRestartTimes, "05:00");
    t.Set(kKeyEmptyWaitMinutes, row.wait);
    t.players = row.humans;
    t.Start();
    void* first = ServerProcess.hProcess;
    t.TicksUntil(-1);
    // The stand-in's own way: quit is typed, and it goes two seconds later.
    for (int i = 0; i < 1000 && lines.sent.empty(); ++i) t.Tick();
    ASSERT_EQ(lines.sent, std::vector<std::string>{"quit"});
    std::vector<int64_t> at;
    for (const auto& [when, text] : lines.said) {
      at.push_back(when);
      EXPECT_NE(text.find("Server restarts in"), std::string::npos) << text;
    }
    EXPECT_EQ(at, row.warnedAt);
    t.Tick();
    t.Tick();
    t.procs.EndProcess(first, 0);
    t.Tick();
    EXPECT_EQ(t.procs.launches(), 2u);
    ASSERT_EQ(t.Restarts().size(), 1u);
    EXPECT_TRUE(t.procs.terminations.empty());  // it quit by itself
  }
}

}  // namespace

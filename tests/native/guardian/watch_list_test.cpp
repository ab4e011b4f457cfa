// The tick's list of watches and its sinks: who is asked when, which ask
// ends the server, and what every sink hears.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "FakeGuardianHost.h"
#include "FakeProcesses.h"

using namespace zn;

namespace {

// A watch that writes down every call and asks for an end when told to.
struct ScriptedWatch final : IWatch {
  ScriptedWatch(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
  std::string name;
  // One list shared by the watches and the sinks of a test, so the order of calls across all of
  // them can be compared as a whole.
  std::vector<std::string>& log;
  bool ask = false;
  bool hold = false;
  bool HoldsLaunch() const override { return hold; }
  void Started(const WatchedServer&) override { log.push_back(name + " started"); }
  void Observe(const WatchedServer& s, const sServerCFG&) override {
    log.push_back(name + (s.running ? " observes running" : " observes not running"));
  }
  std::optional<Outcome> Look(const WatchedServer& s, const sServerCFG&) override {
    // Written before `ask` is tested, so the log shows that the watch was asked even when it wants
    // nothing.
    log.push_back(name + " looks");
    if (!ask) return std::nullopt;
    // The 7 is a mark: a test finds it again in what the sinks were told.
    return Outcome{.kind = Outcome::NotAnswering, .pid = s.pid, .silenceSeconds = 7};
  }
  void Terminated(const Outcome&) override { log.push_back(name + " terminated"); }
  // Told at the end: what it still had under way.
  std::vector<Outcome> atEnd, notices;
  void Ending() override {
    log.push_back(name + " ending");
    // Filled only here, so a call of Notice before the end yields nothing.
    notices = atEnd;
  }
  uint32_t endingBound = 0;
  uint32_t EndingMayTakeMs() const override { return endingBound; }
  // Hands out one outcome a call, the oldest first, and then none; the caller has to go on asking
  // until it gets an empty answer.
  std::optional<Outcome> Notice() override {
    if (notices.empty()) return std::nullopt;
    Outcome o = notices.front();
    notices.erase(notices.begin());
    return o;
  }
};

// Keeps each outcome twice: in full in `told`, for its fields, and as a line with the number of
// its kind in the shared log, for its place in the order.
struct RecordingSink final : IOutcomeSink {
  RecordingSink(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
  std::string name;
  std::vector<std::string>& log;
  std::vector<Outcome> told;
  void Told(const Outcome& o) override {
    told.push_back(o);
    log.push_back(name + " told " + std::to_string(o.kind));
  }
  void Tick() override { log.push_back(name + " tick"); }
  void Ending() override { log.push_back(name + " ending"); }
  uint32_t endingBound = 0;
  uint32_t EndingMayTakeMs() const override { return endingBound; }
};

// The watches and sinks hold references to `log`, so it is declared before them.
struct WatchListTest : ::testing::Test {
  FakeProcesses procs;
  GuardianOnFakeHost g{procs};
  std::vector<std::string> log;
  ScriptedWatch first{"first", log}, second{"second", log};
  RecordingSink a{"a", log}, b{"b", log};

  void SetUp() override {
    // The order of these calls is the order the tests expect: first before second, a before b.
    g.AddWatch(first);
    g.AddWatch(second);
    g.AddSink(a);
    g.AddSink(b);
  }
  void Start() {
    g.Execute();
    g.terminated = false;
    // Drops the lines of the body, its endings included, but not what the sinks keep in `told`.
    // There index 0 remains ServiceStarted and 1 Launched, so the first outcome of a tick is at
    // index 2.
    log.clear();
  }
};

TEST_F(WatchListTest, TheBodyTellsEverySinkInOrderAndEndsWithThem) {
  // Every notice a watch has at its end is told before the sinks end.
  second.atEnd = {Outcome{.kind = Outcome::UpdateStopped}, Outcome{.kind = Outcome::UpdateRolledBack}};
  g.Execute();
  EXPECT_EQ(log, (std::vector<std::string>{
                     "a told " + std::to_string(Outcome::ServiceStarted),
                     "b told " + std::to_string(Outcome::ServiceStarted),
                     "first observes not running", "second observes not running",
                     "a told " + std::to_string(Outcome::Launched), "b told " + std::to_string(Outcome::Launched),
                     "first started", "second started", "first ending", "second ending",
                     "a told " + std::to_string(Outcome::UpdateStopped), "b told " + std::to_string(Outcome::UpdateStopped),
                     "a told " + std::to_string(Outcome::UpdateRolledBack),
                     "b told " + std::to_string(Outcome::UpdateRolledBack), "a ending", "b ending"}));
  EXPECT_EQ(a.told[1].pid, ServerProcess.dwProcessId);
  EXPECT_EQ(a.told[1].commandLine, procs.calls[0].commandLine);
}

// Each step of the stop is announced with what it may take, so the service
// manager sees a stop that goes on, not one that hangs.
TEST_F(WatchListTest, EveryEndingStepOfTheStopIsReportedWithItsBound) {
  first.endingBound = 30000;
  b.endingBound = 2000;
  g.Execute();
  // One entry for each watch and then each sink, in the order they were added: first, second, a,
  // b. Steps with a bound of 0 are reported too.
  EXPECT_EQ(g.stopProgress, (std::vector<uint32_t>{30000, 0, 0, 2000}));
}

// Two passes over the watches: both have observed before the first one looks.
TEST_F(WatchListTest, NobodyAsksEveryWatchLooksAndTheSinksTick) {
  Start();
  g.Tick();
  EXPECT_EQ(log, (std::vector<std::string>{"first observes running", "second observes running", "first looks",
                                           "second looks", "a tick", "b tick"}));
  EXPECT_TRUE(procs.terminations.empty());
}

TEST_F(WatchListTest, TheFirstToAskEndsTheServerAndTheRestAreNotAsked) {
  Start();
  // Read before the tick, since the record changes once that server is ended and replaced.
  const uint32_t pid = ServerProcess.dwProcessId;
  first.ask = second.ask = true;
  g.Tick();
  EXPECT_EQ(log, (std::vector<std::string>{"first observes running", "second observes running", "first looks",
                                           "a told " + std::to_string(Outcome::NotAnswering),
                                           "b told " + std::to_string(Outcome::NotAnswering), "first terminated",
                                           "a tick", "b tick"}));
  ASSERT_EQ(procs.terminations.size(), 1u);
  EXPECT_EQ(a.told.back().pid, pid);
  EXPECT_EQ(a.told.back().silenceSeconds, 7);
  // Ended: the next tick relaunches, and no watch looks at an ended server.
  log.clear();
  // `ask` is still set on both watches, yet no look follows: the tick that launches a server does
  // not have it looked at.
  g.Tick();
  EXPECT_EQ(procs.launches(), 2u);
  EXPECT_EQ(log, (std::vector<std::string>{"first observes not running", "second observes not running",
                                           "a told " + std::to_string(Outcome::Relaunching),
                                           "b told " + std::to_string(Outcome::Relaunching),
                                           "a told " + std::to_string(Outcome::Launched),
                                           "b told " + std::to_string(Outcome::Launched), "first started",
                                           "second started", "a tick", "b tick"}));
}

TEST_F(WatchListTest, AHeldLaunchWaitsAndItsEndIsToldWhenLetGo) {
  Start();
  // The second watch holds, not the first, so one holder anywhere in the list is enough.
  second.hold = true;
  procs.End(0, 3);
  g.Tick();
  g.Tick();
  EXPECT_EQ(procs.launches(), 1u);
  EXPECT_TRUE(a.told.size() == 2u) << "neither the end nor a launch while held";
  // Switched on from off while held: still nothing.
  g.Set(kKeyStartServer, "0");
  g.Tick();
  g.Set(kKeyStartServer, "1");
  g.Tick();
  EXPECT_EQ(procs.launches(), 1u);
  second.hold = false;
  log.clear();
  g.Tick();
  EXPECT_EQ(procs.launches(), 2u);
  EXPECT_EQ(log, (std::vector<std::string>{"first observes not running", "second observes not running",
                                           "a told " + std::to_string(Outcome::Relaunching),
                                           "b told " + std::to_string(Outcome::Relaunching),
                                           "a told " + std::to_string(Outcome::Launched),
                                           "b told " + std::to_string(Outcome::Launched), "first started",
                                           "second started", "a tick", "b tick"}));
  // Index 2 follows the body's two outcomes directly, so neither the held ticks nor the switching
  // off and on told anything. The exit code 3 of the server that ended before the hold is still
  // known.
  EXPECT_EQ(a.told[2].exitCode, 3u);
}

// The sinks are told and the watch hears Terminated only once the end has succeeded. The failed
// attempt still counts in `terminations`, and it uses up the tick's asking: second is not asked in
// its place.
TEST_F(WatchListTest, AnEndThatFailsIsNeitherToldNorDoneAndTheOthersWait) {
  Start();
  procs.terminable = false;
  first.ask = second.ask = true;
  g.Tick();
  EXPECT_EQ(log, (std::vector<std::string>{"first observes running", "second observes running", "first looks",
                                           "a tick", "b tick"}));
  EXPECT_EQ(procs.terminations.size(), 1u);
  EXPECT_EQ(a.told.size(), 2u) << "only the body's start and launch";
}

// The watches observe before the switch is acted on, so they still see the server running. What
// ends it is the setting, told as SwitchedOff, although first would have asked for an end.
TEST_F(WatchListTest, SwitchedOffNobodyLooks) {
  Start();
  first.ask = true;
  g.Set(kKeyStartServer, "0");
  g.Tick();
  EXPECT_EQ(log, (std::vector<std::string>{"first observes running", "second observes running",
                                           "a told " + std::to_string(Outcome::SwitchedOff),
                                           "b told " + std::to_string(Outcome::SwitchedOff), "a tick", "b tick"}));
}

// The look at a launch only tells, so it is asked once the first creation
// call has returned; what it tells still comes before what became of the
// launch, whether the server started or the attempt failed and is retried,
// and a retry does not ask again.
TEST_F(WatchListTest, TheLaunchLookFollowsTheFirstCreationAndIsToldBeforeItsOutcome) {
  struct LaunchLook final : IWatch {
    LaunchLook(FakeProcesses& p, std::vector<std::string>& l) : procs(p), log(l) {}
    FakeProcesses& procs;
    std::vector<std::string>& log;
    std::optional<Outcome> Look(const WatchedServer&, const sServerCFG&) override { return std::nullopt; }
    std::vector<Outcome> AtLaunch(const sServerCFG&) override {
      // The count of creation calls at this moment goes into the line, which makes the time of the
      // look checkable afterwards.
      log.push_back("look after " + std::to_string(procs.calls.size()) + " creation calls");
      return {Outcome{.kind = Outcome::FilesPermissive, .file = "HLDS.EXE"}};
    }
  } look(procs, log);
  g.AddWatch(look);
  const std::string permissive = "a told " + std::to_string(Outcome::FilesPermissive);
  struct Row {
    bool launchable;
    Outcome::Kind after;  // what a is told right after the look's outcome
  };
  // Without retries switched on, the refused row could not reach LaunchRetried.
  g.Set(kKeyAutoRetry, "1");
  g.Set(kKeyRetryCount, "3");
  Start();
  for (const Row row : {Row{true, Outcome::Launched}, Row{false, Outcome::LaunchRetried}}) {
    SCOPED_TRACE(row.launchable ? "launched" : "retried");
    int refused = 0;
    // In the second row the first call is refused (1 > 1 is false) and the retry goes through (2 >
    // 1). In the first row `launchable` is true, so nothing is refused.
    procs.launchable = [&](const TCreateProcessCall&) { return row.launchable || ++refused > 1; };
    // The launches made so far are dropped, so the look's line counts from this relaunch and reads
    // 1.
    procs.calls.clear();
    log.clear();
    // The server ends: the tick relaunches it.
    procs.EndProcess(ServerProcess.hProcess, 1);
    g.Tick();
    std::vector<std::string> looks;
    for (const std::string& line : log)
      if (line.rfind("look ", 0) == 0) looks.push_back(line);
    // Exactly one line, in the retried row as well, where a second creation call follows.
    EXPECT_EQ(looks, std::vector<std::string>{"look after 1 creation calls"});
    const auto at = std::find(log.begin(), log.end(), permissive);
    ASSERT_NE(at, log.end());
    // `at` is a's line and the next one b's for the same outcome, so a's next news is two further
    // on. The check keeps the read below inside the log.
    ASSERT_LT(at + 2, log.end());
    EXPECT_EQ(*(at + 2), "a told " + std::to_string(row.after));
  }
}

}  // namespace

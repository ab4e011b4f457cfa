// The launcher, the body and the watch tick against a fake process API, a
// fake settings file and a fake service around them.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "FakeGuardianHost.h"
#include "FakeProcesses.h"
#include "FakeProfile.h"
#include "FakeQueryChannel.h"
#include "guardian/Guardian.h"
#include "hang/HangCheck.h"
#include "guardian/ServerProgram.h"
#include "settings/ServerCFG.h"

using namespace zn;

namespace {

const std::string kFolder = "C:\\srv\\";

// The guardian with a fake service around it: a settings file in memory, a
// watch timer that is only a flag, a remove action and a request loop that
// do what the test says.
using FakeGuardian = GuardianOnFakeHost;

struct GuardianTest : ::testing::Test {
  FakeProcesses procs;
  FakeGuardian g{procs};

  void Unlaunchable() {
    procs.launchable = [](const TCreateProcessCall&) { return false; };
  }
  // The body with the server switched on, stopped right after it started:
  // one server in hand.
  void StartedAndRunning() {
    g.Execute();
    ASSERT_NE(ServerProcess.hProcess, nullptr);
    g.terminated = false;  // the tests drive ticks of a guardian that still serves
    g.events.clear();
  }
};

TEST_F(GuardianTest, AttemptsPerLaunchOfAnUnlaunchableServer) {
  struct Row {
    const char* autoRetry;
    const char* count;
    size_t attempts;
  };
  const Row rows[] = {
      {"0", "2", 1},           {"0", "300", 1},        {"1", "2", 3},           {"1", "0", 1},
      {"1", "-1", 1},          {"1", "$FFFFFFFF", 1},  {"1", "-2147483648", 1}, {"1", "300", 301},
      {"2", "0x3", 4},  // any non-zero flag is on
  };
  for (const Row& row : rows) {
    FakeProcesses p;
    FakeGuardian fg(p);
    p.launchable = [](const TCreateProcessCall&) { return false; };
    fg.Set(kKeyAutoRetry, row.autoRetry);
    fg.Set(kKeyRetryCount, row.count);
    fg.ReadSettings();
    fg.LaunchServer();
    EXPECT_EQ(p.calls.size(), row.attempts) << row.autoRetry << " " << row.count;
    EXPECT_EQ(fg.RetryCounter(), static_cast<int32_t>(row.attempts - 1));
    EXPECT_FALSE(LaunchSucceeded);
    EXPECT_EQ(fg.removes, 1);
  }
}

TEST_F(GuardianTest, RetriesStopAtTheFirstSuccessAndTheCounterStartsAtZero) {
  g.Set(kKeyAutoRetry, "1");
  g.Set(kKeyRetryCount, "300");
  g.ReadSettings();
  procs.launchable = [this](const TCreateProcessCall&) { return procs.calls.size() == 5; };
  g.LaunchServer();
  EXPECT_EQ(procs.calls.size(), 5u);
  EXPECT_EQ(g.RetryCounter(), 4);
  EXPECT_TRUE(LaunchSucceeded);
  EXPECT_EQ(g.removes, 0);

  procs.launchable = [](const TCreateProcessCall&) { return true; };
  g.LaunchServer();
  EXPECT_EQ(g.RetryCounter(), 0);
}

TEST_F(GuardianTest, CreationArguments) {
  struct Row {
    std::string path, params;
    const char* hide;
    std::string commandLine;
    uint16_t show;
  };
  const Row rows[] = {
      {"C:\\srv\\", "-game cstrike", "1", "\"C:\\srv\\\\HLDS.EXE\" -game cstrike", kSwHide},
      {"C:\\srv", "", "0", "\"C:\\srv\\HLDS.EXE\" ", kSwShow},  // the blank stays
      {"C:\\游戏 服务器", "+map de_dust2", "2", "\"C:\\游戏 服务器\\HLDS.EXE\" +map de_dust2", kSwHide},
      {"", "", "1", "\"\\HLDS.EXE\" ", kSwHide},
  };
  for (const Row& row : rows) {
    FakeProcesses p;
    FakeGuardian fg(p);
    fg.Set(kKeyServerPath, row.path);
    fg.Set(kKeyServerParams, row.params);
    fg.Set(kKeyHideWindow, row.hide);
    fg.ReadSettings();
    fg.LaunchServer();
    ASSERT_EQ(p.calls.size(), 1u);
    const TCreateProcessCall& c = p.calls[0];
    EXPECT_EQ(c.commandLine, row.commandLine);
    ASSERT_TRUE(c.currentDirectory.has_value()) << "an empty folder is the empty text, not none";
    EXPECT_EQ(*c.currentDirectory, row.path);
    EXPECT_FALSE(c.applicationName.has_value());
    EXPECT_EQ(c.startupInfo.dwFlags, kStartfUseShowWindow);
    EXPECT_EQ(c.startupInfo.wShowWindow, row.show) << row.hide;
    EXPECT_EQ(c.creationFlags, kCreateDefaultErrorMode);
    EXPECT_FALSE(c.inheritHandles);
    for (const TSecurityAttributes& sa : {c.processAttributes, c.threadAttributes}) {
      EXPECT_FALSE(sa.hasDescriptor);
      EXPECT_TRUE(sa.bInheritHandle);
    }
  }
}

TEST_F(GuardianTest, ThousandsOfRelaunchesKeepOnlyTheLastServersHandles) {
  StartedAndRunning();
  for (size_t i = 0; i < 3000; ++i) {
    procs.End(procs.launches() - 1, 1);
    g.Tick();
  }
  EXPECT_EQ(procs.launches(), 3001u);
  EXPECT_EQ(procs.open.size(), 2u);
  EXPECT_EQ(procs.badCloses, 0);
  EXPECT_EQ(ServerProcess.dwProcessId, 1000u + 3001u);
  EXPECT_TRUE(procs.open.count(ServerProcess.hProcess));
  EXPECT_TRUE(procs.open.count(ServerProcess.hThread));
}

TEST_F(GuardianTest, FailedAttemptLeavesTheLastServerInPlace) {
  StartedAndRunning();
  TProcessInformation before = ServerProcess;
  procs.End(0, 1);
  g.Set(kKeyServerPath, "C:\\gone");
  procs.launchable = [](const TCreateProcessCall& c) { return c.currentDirectory != "C:\\gone"; };
  g.onRemove = [this] { g.threadAlive = false; };
  g.Tick();
  EXPECT_EQ(ServerProcess.hProcess, before.hProcess);
  EXPECT_EQ(ServerProcess.hThread, before.hThread);
  EXPECT_EQ(procs.open.size(), 2u);
}

// The tick's outcome table, with "none launched yet and switched on"
// launching the server, as the help text promises.
TEST_F(GuardianTest, TickOutcomes) {
  enum class State { None, Running, Ended, Ended259 };
  struct Row {
    State state;
    bool on;
    size_t launchesAfter;
    bool terminateAttempt;
  };
  const Row rows[] = {
      {State::None, true, 1, false},      {State::None, false, 0, true},
      {State::Running, true, 1, false},   {State::Running, false, 1, true},
      {State::Ended, true, 2, false},     {State::Ended, false, 1, false},
      {State::Ended259, true, 1, false},  {State::Ended259, false, 1, true},
  };
  for (const Row& row : rows) {
    FakeProcesses p;
    FakeGuardian fg(p);
    const std::string name = std::to_string(static_cast<int>(row.state)) + (row.on ? " on" : " off");
    fg.Set(kKeyStartServer, row.state == State::None ? "0" : "1");
    fg.Execute();
    fg.terminated = false;
    if (row.state == State::Ended) p.End(0, 0);
    if (row.state == State::Ended259) p.End(0, kStillActive);
    const TProcessInformation before = ServerProcess;
    fg.Set(kKeyStartServer, row.on ? "1" : "0");
    fg.events.clear();

    fg.Tick();

    EXPECT_EQ(p.launches(), row.launchesAfter) << name;
    EXPECT_TRUE(fg.timer) << name;
    if (p.launches() > (row.state == State::None ? 0u : 1u)) {
      EXPECT_EQ(fg.events, (std::vector<std::string>{"timer off", "timer on"})) << name;
    } else {
      EXPECT_TRUE(fg.events.empty()) << name;
    }
    if (row.terminateAttempt) {
      ASSERT_EQ(p.terminations.size(), 1u) << name;
      EXPECT_EQ(p.terminations[0], std::make_pair(before.hProcess, 0u)) << name;
    } else {
      EXPECT_TRUE(p.terminations.empty()) << name;
    }
    if (row.state == State::Running && !row.on) {
      EXPECT_FALSE(p.procs[0].running);
      EXPECT_EQ(p.procs[0].exitCode, 0u);
    }
  }
}

TEST_F(GuardianTest, SwitchedOffThenOnWhileRunning) {
  StartedAndRunning();
  g.Set(kKeyStartServer, "0");
  g.Tick();
  g.Tick();  // a second tick finds it ended and leaves it so
  EXPECT_EQ(procs.launches(), 1u);
  EXPECT_FALSE(procs.procs[0].running);
  g.Set(kKeyStartServer, "1");
  g.Tick();
  EXPECT_EQ(procs.launches(), 2u);
  g.Tick();
  EXPECT_EQ(procs.launches(), 2u);
}

TEST_F(GuardianTest, StartedSwitchedOffLaunchesOnceSwitchedOn) {
  g.Set(kKeyStartServer, "0");
  g.Execute();
  g.terminated = false;
  EXPECT_EQ(procs.launches(), 0u);
  g.Tick();
  EXPECT_EQ(procs.launches(), 0u);
  g.Set(kKeyStartServer, "1");
  g.Tick();
  EXPECT_EQ(procs.launches(), 1u);
  g.Tick();
  g.Tick();
  EXPECT_EQ(procs.launches(), 1u);  // from now on it is an ordinary running server
}

TEST_F(GuardianTest, BodyLaunchesBeforeItWatchesAndServesUntilTerminated) {
  int stopAfter = 3;
  g.onServe = [&] { g.terminated = --stopAfter == 0; };
  g.Execute();
  EXPECT_EQ(procs.launches(), 1u);
  EXPECT_EQ(g.events, (std::vector<std::string>{"timer on"}));
  EXPECT_EQ(g.serves, 3);
  EXPECT_TRUE(LaunchSucceeded);
}

TEST_F(GuardianTest, BodySwitchedOffWatchesWithoutLaunching) {
  g.Set(kKeyStartServer, "0");
  g.Execute();
  EXPECT_TRUE(procs.calls.empty());
  EXPECT_TRUE(g.timer);
  EXPECT_EQ(g.serves, 1);
}

TEST_F(GuardianTest, GivingUpInTheBodyMarksTerminatedAndNeverServes) {
  Unlaunchable();
  g.Set(kKeyAutoRetry, "1");
  g.Set(kKeyRetryCount, "2");
  g.Execute();
  EXPECT_EQ(procs.calls.size(), 3u);
  EXPECT_EQ(g.events, (std::vector<std::string>{"remove", "mark", "timer on"}));
  EXPECT_EQ(g.serves, 0);
  // A tick that still slips in while the service winds down launches nothing.
  g.Tick();
  EXPECT_EQ(procs.calls.size(), 3u);
  EXPECT_EQ(g.removes, 1);
}

TEST_F(GuardianTest, GivingUpInTheTickLeavesTheFlagToTheStop) {
  StartedAndRunning();
  procs.End(0, 1);
  Unlaunchable();
  int depth = 0;
  g.onRemove = [&] {
    // The remove action pumps messages; a tick may only run if the timer is on.
    if (g.timer && depth == 0) {
      ++depth;
      g.Tick();
      --depth;
    }
    // Its stop request ends the service thread through the framework.
    g.threadAlive = false;
    g.terminated = true;
  };
  g.Tick();
  EXPECT_EQ(g.events, (std::vector<std::string>{"timer off", "remove", "timer on"}));
  EXPECT_EQ(g.marks, 0);
  EXPECT_EQ(g.removes, 1);
  EXPECT_EQ(procs.calls.size(), 2u);
}

TEST_F(GuardianTest, GivingUpInTheTickMarksAThreadThatOutlivedTheStop) {
  StartedAndRunning();
  procs.End(0, 1);
  Unlaunchable();
  g.Tick();
  EXPECT_EQ(g.removes, 1);
  EXPECT_EQ(g.marks, 1);
}

// A server already running from the guardian's program file: the launch
// takes it over instead of starting a second one beside it.
struct TakeOverTest : GuardianTest {
  const std::string program = ServerProgramPath(kFolder);  // "C:\srv\\HLDS.EXE", as launched
  // Servers of an earlier guardian run, and one of the same name elsewhere.
  size_t Earlier(uint64_t createdAt) { return procs.RunFrom(program, createdAt); }
  size_t Elsewhere(uint64_t createdAt) { return procs.RunFrom("C:\\other\\HLDS.EXE", createdAt); }
  bool Running(size_t i) const { return procs.procs[i].running; }
};

TEST_F(TakeOverTest, TheBodyTakesOverInsteadOfLaunchingAndWatchesItLikeItsOwn) {
  const size_t other = Elsewhere(10);
  const size_t earlier = Earlier(20);
  StartedAndRunning();  // one server in hand, none created
  EXPECT_TRUE(procs.calls.empty());
  EXPECT_EQ(procs.lookedFrom, std::vector<std::string>{program});
  EXPECT_EQ(ServerProcess.dwProcessId, FakeProcesses::Pid(earlier));
  EXPECT_EQ(ServerProcess.hThread, nullptr);
  EXPECT_TRUE(LaunchSucceeded);
  EXPECT_EQ(procs.open, (std::set<void*>{ServerProcess.hProcess}));

  g.Tick();  // running, switched on: left alone
  EXPECT_TRUE(procs.calls.empty());
  procs.End(earlier, 3);  // ended: relaunched, and the relaunch looks again first
  g.Tick();
  ASSERT_EQ(procs.launches(), 1u);
  EXPECT_EQ(procs.lookedFrom.size(), 2u);
  EXPECT_EQ(procs.open.size(), 2u);  // the new server's two; the taken-over one's released
  g.Set(kKeyStartServer, "0");
  g.Tick();
  EXPECT_FALSE(Running(procs.procs.size() - 1));
  EXPECT_TRUE(Running(other)) << "a server of another folder is never touched";
  EXPECT_EQ(procs.terminations.size(), 1u);
  EXPECT_EQ(procs.badCloses, 0);
}

TEST_F(TakeOverTest, ATakenOverServersEndIsAwaitedAndRelaunchesAtOnce) {
  const size_t earlier = Earlier(20);
  StartedAndRunning();
  ASSERT_TRUE(procs.calls.empty());
  ASSERT_EQ(g.ServerEndToAwait(), ServerProcess.hProcess);
  procs.End(earlier, 1, 3600000);
  g.ServerEnded();
  EXPECT_EQ(procs.launches(), 1u);
  EXPECT_EQ(g.ServerEndToAwait(), ServerProcess.hProcess);
}

TEST_F(TakeOverTest, OfSeveralTheOldestIsTakenAndTheOthersLeftAlone) {
  // Listed in another order than their age.
  const size_t younger = Earlier(300);
  const size_t oldest = Earlier(100);
  const size_t middle = Earlier(200);
  StartedAndRunning();
  EXPECT_TRUE(procs.calls.empty());
  EXPECT_EQ(ServerProcess.dwProcessId, FakeProcesses::Pid(oldest));
  EXPECT_EQ(procs.open, (std::set<void*>{ServerProcess.hProcess})) << "the others' handles are closed at once";

  g.Set(kKeyStartServer, "0");
  g.Tick();
  g.Tick();
  EXPECT_FALSE(Running(oldest));
  EXPECT_TRUE(Running(younger));
  EXPECT_TRUE(Running(middle));
  EXPECT_EQ(procs.terminations.size(), 1u);

  // Switched on again: the next launch finds the two still running.
  g.Set(kKeyStartServer, "1");
  g.Tick();
  EXPECT_TRUE(procs.calls.empty());
  EXPECT_EQ(ServerProcess.dwProcessId, FakeProcesses::Pid(middle));
  EXPECT_EQ(procs.open.size(), 1u);
}

TEST_F(TakeOverTest, AServerStartedByHandWhileTheGuardianRelaunchesIsTakenOver) {
  StartedAndRunning();
  procs.End(0, 1);
  const size_t byHand = Earlier(5000);
  g.Tick();
  EXPECT_EQ(procs.launches(), 1u);
  EXPECT_EQ(ServerProcess.dwProcessId, FakeProcesses::Pid(byHand));
  EXPECT_EQ(procs.open.size(), 1u);
}

TEST_F(TakeOverTest, SwitchedOffAtTheStartTheRunningServerIsTerminatedNotTakenOver) {
  const size_t other = Elsewhere(10);
  const size_t earlier = Earlier(20);
  const size_t second = Earlier(30);
  g.Set(kKeyStartServer, "0");
  g.Execute();
  g.terminated = false;
  EXPECT_TRUE(procs.calls.empty());
  EXPECT_FALSE(Running(earlier));
  EXPECT_EQ(procs.procs[earlier].exitCode, 0u);
  EXPECT_TRUE(Running(second));
  EXPECT_TRUE(Running(other));
  // The ticks that follow find it ended and switched off, and look no further.
  for (int i = 0; i < 5; ++i) g.Tick();
  EXPECT_EQ(procs.terminations.size(), 1u);
  EXPECT_EQ(procs.lookedFrom.size(), 1u);
  EXPECT_TRUE(Running(second));
}

TEST_F(TakeOverTest, NothingRunningFromTheFileLaunchesAsBefore) {
  const size_t other = Elsewhere(10);
  StartedAndRunning();
  EXPECT_EQ(procs.calls.size(), 1u);
  EXPECT_NE(ServerProcess.dwProcessId, FakeProcesses::Pid(other));
  EXPECT_NE(ServerProcess.hThread, nullptr);
}

TEST_F(TakeOverTest, TheLookIsForTheFileTheLaunchWouldStart) {
  struct Row {
    std::string folder, program;
  };
  const Row rows[] = {
      {"C:\\srv\\", "C:\\srv\\\\HLDS.EXE"},  // the default folder's trailing separator, doubled as launched
      {"C:\\srv", "C:\\srv\\HLDS.EXE"},
      {"", "\\HLDS.EXE"},
      {"D:\\游戏 服务器", "D:\\游戏 服务器\\HLDS.EXE"},
  };
  for (const Row& row : rows) {
    FakeProcesses p;
    FakeGuardian fg(p);
    fg.Set(kKeyServerPath, row.folder);
    fg.Execute();
    EXPECT_EQ(p.lookedFrom, std::vector<std::string>{row.program}) << row.folder;
    ASSERT_EQ(p.calls.size(), 1u);
    EXPECT_EQ(p.calls[0].commandLine.substr(1, row.program.size()), row.program);
  }
}

TEST_F(GuardianTest, OnceAStopIsRequestedTheTickLaunchesNothing) {
  StartedAndRunning();
  procs.End(0, 1);
  g.terminated = true;  // the stop request has come; the service thread is winding down
  for (int i = 0; i < 3; ++i) g.Tick();
  EXPECT_EQ(procs.launches(), 1u);
  EXPECT_EQ(procs.lookedFrom.size(), 1u);  // only the body's
  EXPECT_TRUE(g.events.empty());
  // A switch-off still ends what runs: that launches nothing.
  g.terminated = false;
  g.Tick();
  ASSERT_EQ(procs.launches(), 2u);
  g.terminated = true;
  g.Set(kKeyStartServer, "0");
  g.Tick();
  EXPECT_FALSE(procs.procs[1].running);
}

TEST_F(GuardianTest, AStopRequestedBetweenRetriesEndsThemWithoutGivingUp) {
  struct Row {
    bool fromTick;
    size_t stopAfter;  // failed creations before the stop is requested
  };
  const Row rows[] = {{false, 1}, {false, 3}, {true, 1}, {true, 3}};
  for (const Row& row : rows) {
    FakeProcesses p;
    FakeGuardian fg(p);
    fg.Set(kKeyAutoRetry, "1");
    fg.Set(kKeyRetryCount, "300");
    fg.ReadSettings();
    size_t before = 0;
    if (row.fromTick) {
      fg.Execute();
      fg.terminated = false;
      p.End(0, 1);
      before = p.calls.size();
    }
    p.launchable = [&](const TCreateProcessCall&) {
      if (p.calls.size() - before == row.stopAfter) fg.terminated = true;
      return false;
    };
    if (row.fromTick)
      fg.Tick();
    else
      fg.LaunchServer();
    EXPECT_EQ(p.calls.size() - before, row.stopAfter) << row.fromTick << " " << row.stopAfter;
    EXPECT_EQ(fg.RetryCounter(), static_cast<int32_t>(row.stopAfter - 1));
    EXPECT_FALSE(LaunchSucceeded);
    EXPECT_EQ(fg.removes, 0);
    EXPECT_EQ(fg.marks, 0);
    // Later ticks of the stopping guardian launch nothing either.
    fg.Tick();
    EXPECT_EQ(p.calls.size() - before, row.stopAfter);
  }
}

// Hung-server detection in the tick: the guardian with a reply watch on a
// fake clock and a fake query channel; 3 s of silence, no grace unless set.
struct HangGuardianTest : GuardianTest {
  uint64_t now = 5000000;
  FakeQueryChannel channel;
  HangCheck check{channel, [this] { return now; }};

  void SetUp() override {
    g.AddWatch(check);
    g.Set(kKeyHangCheck, "1");
    g.Set(kKeySilenceSeconds, "3");
    g.Set(kKeyGraceSeconds, "0");
  }
  // One tick, a second after the last; with `answer` the server's info
  // reply is waiting in the socket.
  void TickLater(bool answer = false) {
    if (answer) channel.inbox.push_back(kFakeInfoReply);
    now += 1000;
    g.Tick();
  }
  // Ticks until the guardian terminates something; how many it took.
  int TicksUntilTermination(int limit = 1000) {
    const size_t before = procs.terminations.size();
    for (int n = 1; n <= limit; ++n) {
      TickLater();
      if (procs.terminations.size() > before) return n;
    }
    return -1;
  }
};

TEST_F(HangGuardianTest, SilentServerIsTerminatedLikeASwitchedOffOneAndRelaunched) {
  StartedAndRunning();
  void* const first = ServerProcess.hProcess;
  // Asked at ticks 1 to 3; 3 s after the first query it counts as hung.
  EXPECT_EQ(TicksUntilTermination(), 4);
  EXPECT_EQ(procs.terminations.back(), std::make_pair(first, 0u));
  EXPECT_EQ(procs.procs[0].exitCode, 0u);
  EXPECT_EQ(channel.sent.size(), 3u);
  EXPECT_EQ(procs.launches(), 1u);

  TickLater();  // ended now: relaunched as any ended server is
  EXPECT_EQ(procs.launches(), 2u);
  EXPECT_EQ(g.events, (std::vector<std::string>{"timer off", "timer on"}));
  EXPECT_EQ(channel.sent.size(), 3u);
  // The new server's silence counts from its own first query.
  EXPECT_EQ(TicksUntilTermination(), 4);
  EXPECT_EQ(procs.terminations.back().first, ServerProcess.hProcess);
  EXPECT_EQ(procs.terminations.size(), 2u);
}

TEST_F(HangGuardianTest, AnsweringServerIsNeverTouched) {
  StartedAndRunning();
  for (int i = 0; i < 200; ++i) TickLater(true);
  EXPECT_TRUE(procs.terminations.empty());
  EXPECT_EQ(procs.launches(), 1u);
  EXPECT_EQ(channel.sent.size(), 200u);
  EXPECT_EQ(channel.sent.back().first, 27015);  // from "-port 27015" in the default parameters
}

TEST_F(HangGuardianTest, GraceStartsAgainAtEveryLaunch) {
  g.Set(kKeyGraceSeconds, "10");
  StartedAndRunning();
  EXPECT_EQ(TicksUntilTermination(), 10);
  TickLater();
  ASSERT_EQ(procs.launches(), 2u);
  EXPECT_EQ(TicksUntilTermination(), 10);

  // A server that ended by itself is relaunched with a fresh grace as well.
  TickLater();
  ASSERT_EQ(procs.launches(), 3u);
  for (int i = 0; i < 5; ++i) TickLater();
  procs.End(2, 1);
  TickLater();
  ASSERT_EQ(procs.launches(), 4u);
  EXPECT_EQ(TicksUntilTermination(), 10);
}

TEST_F(HangGuardianTest, ATakenOverServerGetsItsGraceAndIsTerminatedWhenSilent) {
  g.Set(kKeyGraceSeconds, "10");
  procs.RunFrom(ServerProgramPath(kFolder), 20);
  StartedAndRunning();
  ASSERT_TRUE(procs.calls.empty());
  EXPECT_EQ(TicksUntilTermination(), 10);
  EXPECT_EQ(procs.terminations.back().first, ServerProcess.hProcess);
  TickLater();
  EXPECT_EQ(procs.launches(), 1u);
}

TEST_F(HangGuardianTest, FeatureOffTicksAsWithoutIt) {
  g.Set(kKeyHangCheck, "0");
  StartedAndRunning();
  for (int i = 0; i < 100; ++i) TickLater();
  EXPECT_TRUE(procs.terminations.empty());
  EXPECT_TRUE(channel.sent.empty());
  EXPECT_EQ(channel.receives, 0);

  // On, but the server switched off: the switch-off ends it, nobody is asked.
  g.Set(kKeyHangCheck, "1");
  g.Set(kKeyStartServer, "0");
  TickLater();
  ASSERT_EQ(procs.terminations.size(), 1u);
  EXPECT_TRUE(channel.sent.empty());
  TickLater();
  EXPECT_TRUE(channel.sent.empty());
  EXPECT_EQ(procs.launches(), 1u);
}

// The end of the server brings the tick forward: the loop between ticks waits
// on what ServerEndToAwait names and calls ServerEnded once it has ended.
struct EndWatchTest : GuardianTest {
  // The server's end as the loop sees it: awaited, then reported.
  void Ends(uint64_t uptimeMs, uint32_t code = 1) {
    ASSERT_NE(g.ServerEndToAwait(), nullptr);
    ASSERT_EQ(g.ServerEndToAwait(), ServerProcess.hProcess);
    procs.EndProcess(ServerProcess.hProcess, code, uptimeMs);
    g.ServerEnded();
  }
};

TEST_F(EndWatchTest, EndedServerIsRelaunchedAtOnceAndTheNewOneAwaited) {
  StartedAndRunning();
  void* const first = ServerProcess.hProcess;
  Ends(5000);
  EXPECT_EQ(procs.launches(), 2u);
  EXPECT_EQ(g.events, (std::vector<std::string>{"timer off", "timer on"}));
  EXPECT_FALSE(procs.open.count(first));
  EXPECT_EQ(g.ServerEndToAwait(), ServerProcess.hProcess);
  EXPECT_NE(ServerProcess.hProcess, first);
  // The relaunched server is an ordinary one: the regular tick leaves it.
  g.Tick();
  EXPECT_EQ(procs.launches(), 2u);
}

// By how long the server ran and by the switch, at the last read and at the
// read the early tick makes; in every case its end is dealt with once.
TEST_F(EndWatchTest, WhichEndsRelaunchAtOnce) {
  struct Row {
    const char* name;
    uint64_t uptimeMs;
    const char* onAtLastRead;
    const char* onNow;
    bool early;        // relaunched by the early tick
    bool byTheTick;    // else relaunched by the next regular tick
  };
  const Row rows[] = {
      {"ran a minute", 60000, "1", "1", true, true},
      {"ran exactly a second", 1000, "1", "1", true, true},
      {"ended within its first second", 999, "1", "1", false, true},
      {"ended at once", 0, "1", "1", false, true},
      {"switched off in the file since the last read", 60000, "1", "0", false, false},
      {"switched off at the last read", 60000, "0", "0", false, false},
      {"switched on again since the last read", 60000, "0", "1", false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeProcesses p;
    FakeGuardian fg(p);
    fg.Execute();
    fg.terminated = false;
    fg.Set(kKeyStartServer, row.onAtLastRead);
    fg.ReadSettings();
    fg.Set(kKeyStartServer, row.onNow);
    ASSERT_EQ(fg.ServerEndToAwait(), ServerProcess.hProcess);
    p.End(0, 1, row.uptimeMs);

    fg.ServerEnded();
    EXPECT_EQ(p.launches(), row.early ? 2u : 1u);
    if (row.early) continue;
    EXPECT_EQ(fg.ServerEndToAwait(), nullptr) << "its handle stays signalled";
    fg.Tick();
    EXPECT_EQ(p.launches(), row.byTheTick ? 2u : 1u);
    EXPECT_EQ(fg.ServerEndToAwait(), row.byTheTick ? ServerProcess.hProcess : nullptr);
  }
}

TEST_F(EndWatchTest, ServerThatEndsAtOnceIsStillLaunchedOncePerTick) {
  StartedAndRunning();
  for (int i = 0; i < 20; ++i) {
    Ends(40);
    EXPECT_EQ(procs.launches(), 1u + i);
    g.Tick();
    EXPECT_EQ(procs.launches(), 2u + i);
  }
  EXPECT_EQ(procs.open.size(), 2u);
}

TEST_F(EndWatchTest, NothingIsAwaitedBeforeTheBodyWatchesNorDuringALaunch) {
  EXPECT_EQ(g.ServerEndToAwait(), nullptr);
  std::vector<void*> duringLaunch;
  procs.launchable = [&](const TCreateProcessCall&) {
    duringLaunch.push_back(g.ServerEndToAwait());
    return true;
  };
  g.onServe = [&] {
    EXPECT_EQ(g.ServerEndToAwait(), ServerProcess.hProcess);
    g.terminated = true;
  };
  g.Execute();
  g.terminated = false;
  Ends(5000);
  ASSERT_EQ(procs.launches(), 2u);
  EXPECT_EQ(duringLaunch, (std::vector<void*>{nullptr, nullptr}));
  EXPECT_EQ(g.ServerEndToAwait(), ServerProcess.hProcess);
}

TEST_F(EndWatchTest, NothingIsAwaitedWhileNothingWasLaunched) {
  g.Set(kKeyStartServer, "0");
  g.Execute();
  g.terminated = false;
  EXPECT_TRUE(g.timer);
  EXPECT_EQ(g.ServerEndToAwait(), nullptr);
  Unlaunchable();
  g.Set(kKeyStartServer, "1");
  g.Tick();  // the launch gives up
  EXPECT_EQ(g.removes, 1);
  EXPECT_EQ(g.ServerEndToAwait(), nullptr);
}

TEST_F(EndWatchTest, AnEarlyTickThatGivesUpLeavesNothingToAwait) {
  StartedAndRunning();
  Unlaunchable();
  g.Set(kKeyAutoRetry, "1");
  g.Set(kKeyRetryCount, "2");
  Ends(5000);
  EXPECT_EQ(procs.calls.size(), 4u);
  EXPECT_EQ(g.removes, 1);
  // The old server's handle stays in place and signalled: it must not bring
  // the tick forward again and again.
  EXPECT_EQ(g.ServerEndToAwait(), nullptr);
}

TEST_F(EndWatchTest, AnEndATickSawFirstIsNotAwaitedAgain) {
  StartedAndRunning();
  procs.End(0, 1, 5000);
  Unlaunchable();
  g.Tick();  // the relaunch gives up and leaves the ended server in place
  EXPECT_EQ(g.removes, 1);
  EXPECT_EQ(g.ServerEndToAwait(), nullptr) << "a second remove action would follow";
}

TEST_F(EndWatchTest, ANewServerOnAReusedHandleValueIsAwaited) {
  StartedAndRunning();
  void* const first = ServerProcess.hProcess;
  Ends(10);  // dealt with: left to the tick
  ASSERT_EQ(g.ServerEndToAwait(), nullptr);
  g.Tick();
  ASSERT_EQ(procs.launches(), 2u);
  ASSERT_FALSE(procs.open.count(first));
  // This one's end is seen by a regular tick first; the system then hands
  // the next server the first one's closed handle value.
  procs.End(1, 1);
  procs.reused.push_back(first);
  g.Tick();
  ASSERT_EQ(procs.launches(), 3u);
  ASSERT_EQ(ServerProcess.hProcess, first);
  EXPECT_EQ(g.ServerEndToAwait(), first);
  Ends(5000);
  EXPECT_EQ(procs.launches(), 4u);
}

}  // namespace

// The ends the guardian chooses, asked of the server first where a way in
// reaches it: the sequence as a table over the way, the server's answer to
// quit and the reason.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FakeGuardianHost.h"
#include "FakeProcesses.h"
#include "ToldSink.h"
#include "guardian/Guardian.h"
#include "guardian/ServerLines.h"
#include "guardian/ServerProgram.h"

using namespace zn;

namespace {

struct FakeLines final : IServerLines {
  bool reaches = false;
  std::vector<std::string> sent;
  bool Reaches(const sServerCFG&) override { return reaches; }
  void Send(const std::string& line) override { sent.push_back(line); }
};

// Asks once for the end of the kind it is given, then hears of it.
struct AskingWatch final : IWatch {
  std::optional<Outcome::Kind> ask;
  std::vector<Outcome> terminated;
  std::optional<Outcome> Look(const WatchedServer& s, const sServerCFG&) override {
    if (!ask || !terminated.empty()) return std::nullopt;
    return Outcome{.kind = *ask, .pid = s.pid};
  }
  void Terminated(const Outcome& o) override { terminated.push_back(o); }
};

enum class Way { Console, Rcon, Neither };
enum class Answer { EndsInTime, IgnoresQuit };

struct Row {
  Way way;
  Answer answer;
  Outcome::Kind reason;
  bool asked;           // quit typed first
  bool graceful;        // ended by itself
  int terminatedAfter;  // seconds from the end's start to the termination; -1 none
};

struct EndRun {
  FakeProcesses procs;
  GuardianOnFakeHost g{procs};
  FakeLines console, rcon;
  FirstLinesThatReach lines{{&console, &rcon}};
  AskingWatch watch;
  ToldSink told;

  explicit EndRun(const Row& row) {
    console.reaches = row.way == Way::Console;
    rcon.reaches = row.way == Way::Rcon;
    g.AddWatch(watch);
    g.AddSink(told);
    g.SetServerLines(lines);
    g.Set(kKeyQuitWaitSeconds, "5");
    g.Execute();
    g.terminated = false;
    if (row.reason == Outcome::SwitchedOff)
      g.Set(kKeyStartServer, "0");
    else
      watch.ask = row.reason;
  }
  std::vector<std::string> Sent() const {
    std::vector<std::string> all = console.sent;
    all.insert(all.end(), rcon.sent.begin(), rcon.sent.end());
    return all;
  }
};

TEST(GracefulEnd, TheEndSequence) {
  const Row rows[] = {
      // A way in: quit, then the server's own end or a termination at the wait's end.
      {Way::Console, Answer::EndsInTime, Outcome::SwitchedOff, true, true, -1},
      {Way::Console, Answer::IgnoresQuit, Outcome::SwitchedOff, true, false, 5},
      {Way::Console, Answer::EndsInTime, Outcome::ScheduledRestart, true, true, -1},
      {Way::Console, Answer::IgnoresQuit, Outcome::UpdateEnding, true, false, 5},
      {Way::Rcon, Answer::EndsInTime, Outcome::SwitchedOff, true, true, -1},
      {Way::Rcon, Answer::IgnoresQuit, Outcome::ScheduledRestart, true, false, 5},
      {Way::Rcon, Answer::EndsInTime, Outcome::UpdateEnding, true, true, -1},
      // A hung server or one held up by a box cannot answer: at once.
      {Way::Console, Answer::IgnoresQuit, Outcome::NotAnswering, false, false, 0},
      {Way::Rcon, Answer::IgnoresQuit, Outcome::HeldUpByDialog, false, false, 0},
      {Way::Console, Answer::IgnoresQuit, Outcome::UpdateNotAnswering, false, false, 0},
      // No way in: as it always was.
      {Way::Neither, Answer::EndsInTime, Outcome::SwitchedOff, false, false, 0},
      {Way::Neither, Answer::IgnoresQuit, Outcome::ScheduledRestart, false, false, 0},
      {Way::Neither, Answer::IgnoresQuit, Outcome::UpdateEnding, false, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "way " << int(row.way) << " answer " << int(row.answer) << " reason "
                                    << row.reason);
    EndRun r(row);
    void* server = ServerProcess.hProcess;
    const uint32_t pid = ServerProcess.dwProcessId;
    const uint64_t start = r.g.now;
    int terminatedAt = -1;
    for (int second = 0; second <= 8; ++second) {
      r.g.now = start + second * 1000;
      const size_t before = r.procs.terminations.size();
      r.g.Tick();
      if (r.procs.terminations.size() > before && terminatedAt < 0) terminatedAt = second;
      // The server quits two seconds after it was asked.
      if (row.answer == Answer::EndsInTime && !r.Sent().empty() && second == 2 && ServerProcess.hProcess == server)
        r.procs.EndProcess(server, 0);
    }
    EXPECT_EQ(r.Sent(), row.asked ? std::vector<std::string>{"quit"} : std::vector<std::string>{});
    EXPECT_EQ(terminatedAt, row.terminatedAfter);
    // Told once, under its own reason, with how it went.
    const std::vector<Outcome> ends = r.told.Of(row.reason);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].pid, pid);
    EXPECT_EQ(ends[0].graceful, row.graceful);
    EXPECT_EQ(ends[0].quitWaitSeconds > 0, row.asked);
    if (row.asked && !row.graceful) {
      EXPECT_EQ(ends[0].quitWaitSeconds, 5);
    }
    if (row.reason != Outcome::SwitchedOff) {
      ASSERT_EQ(r.watch.terminated.size(), 1u);
      EXPECT_EQ(r.watch.terminated[0].graceful, row.graceful);
      // The relaunch follows the end, never before it.
      EXPECT_EQ(r.procs.launches(), 2u);
    } else {
      EXPECT_EQ(r.procs.launches(), 1u);
    }
  }
}

TEST(GracefulEnd, NothingElseHappensWhileTheServerHasTimeToQuit) {
  const Row row{Way::Console, Answer::IgnoresQuit, Outcome::ScheduledRestart, true, false, 5};
  EndRun r(row);
  const uint64_t start = r.g.now;
  r.g.Tick();
  ASSERT_EQ(r.console.sent.size(), 1u);
  // Switched off meanwhile: the end under way is not asked again nor hurried.
  r.g.Set(kKeyStartServer, "0");
  for (int second = 1; second < 5; ++second) {
    r.g.now = start + second * 1000;
    r.g.Tick();
  }
  EXPECT_TRUE(r.procs.terminations.empty());
  EXPECT_EQ(r.console.sent.size(), 1u);
  EXPECT_EQ(r.told.Count(Outcome::SwitchedOff), 0u);
  EXPECT_EQ(r.procs.launches(), 1u);
}

TEST(GracefulEnd, ATakenOverServerOrAZeroWaitIsTerminatedAtOnce) {
  for (bool takenOver : {true, false}) {
    SCOPED_TRACE(takenOver ? "taken over" : "wait 0");
    FakeProcesses procs;
    GuardianOnFakeHost g{procs};
    FakeLines console;
    console.reaches = true;
    g.SetServerLines(console);
    ToldSink told;
    g.AddSink(told);
    if (takenOver)
      procs.RunFrom(ServerProgramPath(FakeGuardianHost::kFolder), 1);
    else
      g.Set(kKeyQuitWaitSeconds, "0");
    g.Execute();
    g.terminated = false;
    ASSERT_EQ(told.Count(takenOver ? Outcome::TakenOver : Outcome::Launched), 1u);
    g.Set(kKeyStartServer, "0");
    g.Tick();
    EXPECT_TRUE(console.sent.empty());
    EXPECT_EQ(procs.terminations.size(), 1u);
    EXPECT_EQ(told.Count(Outcome::SwitchedOff), 1u);
  }
}

TEST(GracefulEnd, TheWaitIsBoundedAndDefaultsToTenSeconds) {
  const std::pair<const char*, int> rows[] = {{nullptr, 10}, {"0", 0}, {"120", 120}, {"121", 10}, {"-1", 10}, {"x", 10}};
  for (const auto& [value, wait] : rows) {
    FakeProcesses procs;
    FakeGuardianHost host{procs};
    if (value) host.Set(kKeyQuitWaitSeconds, value);
    EXPECT_EQ(host.Settings().QuitWaitSeconds, wait) << (value ? value : "(none)");
  }
}

}  // namespace

namespace {

// At the system's shutdown the body ends its server before it returns: quit
// first where a way in reaches it, the platform told of the progress; a
// plain stop leaves the server running.
TEST(GracefulEnd, AtAShutdownTheServerIsEndedBeforeTheGuardianGoes) {
  struct Row {
    bool shutdown;
    bool reaches;
    bool quits;  // after a second
    bool ended;
    bool terminated;
    bool graceful;
  };
  const Row rows[] = {
      {false, true, true, false, false, false},  // a plain stop: left running
      {true, true, true, true, false, true},
      {true, true, false, true, true, false},  // ignores quit: terminated after the wait
      {true, false, false, true, true, false},  // no way in: at once
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.shutdown << row.reaches << row.quits);
    FakeProcesses procs;
    GuardianOnFakeHost g{procs};
    FakeLines console;
    console.reaches = row.reaches;
    g.SetServerLines(console);
    ToldSink told;
    g.AddSink(told);
    g.Set(kKeyQuitWaitSeconds, "3");
    g.shuttingDown = row.shutdown;
    const uint64_t start = g.now;
    g.duringShutdownWait = [&](void* process) {
      if (row.quits && g.now - start >= 1000) procs.EndProcess(process, 0);
    };
    g.Execute();  // the fake's first request is the stop
    const bool running = procs.procs[0].running;
    EXPECT_EQ(!running, row.ended);
    EXPECT_EQ(!procs.terminations.empty(), row.terminated);
    EXPECT_EQ(console.sent, row.reaches && row.shutdown ? std::vector<std::string>{"quit"} : std::vector<std::string>{});
    ASSERT_EQ(told.Count(Outcome::ShutdownEnding), row.ended ? 1u : 0u);
    if (row.ended) {
      EXPECT_EQ(told.Of(Outcome::ShutdownEnding)[0].graceful, row.graceful);
    }
    if (row.reaches && row.shutdown) {
      EXPECT_FALSE(g.shutdownWaits.empty());  // progress told while it waited
      EXPECT_LE(g.now - start, 3000u + 250u);
    }
  }
}

}  // namespace

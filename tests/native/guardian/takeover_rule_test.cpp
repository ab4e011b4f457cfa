// Which running server the launch takes over: only the one it would start
// itself (the same program file and port), and never one that never ran,
// which is replaced instead.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FakeEventSink.h"
#include "FakeGuardianHost.h"
#include "FakeProcesses.h"
#include "ToldSink.h"
#include "guardian/ServerProgram.h"
#include "guardian/TakeOver.h"
#include "record/EventRecord.h"

using namespace zn;

namespace {

using Threads = TRunningProcess::Threads;

// Rows pin the order of the tests. Suspended threads win whatever the age and cycles: a process 10
// ms old with unknown cycles already counts. Zero cycles count from kNeverRanAfterMs on, the limit
// included, so one millisecond less still gives None.
TEST(TakeOverRule, NeverRan) {
  struct Row {
    const char* name;
    uint64_t ageMs;
    // An empty value and 0 are different answers: 0 is a measured absence of any run, while an
    // empty one proves nothing and gives None, even after a day.
    std::optional<uint64_t> cycles;
    Threads threads;
    NeverRanReason expected;
  };
  const Row rows[] = {
      {"ran, and runs", 60000, 123456789, Threads::SomeMayRun, NeverRanReason::None},
      {"no cycle, old enough", kNeverRanAfterMs, 0, Threads::SomeMayRun, NeverRanReason::NoCpuTime},
      {"no cycle, too young to say", kNeverRanAfterMs - 1, 0, Threads::SomeMayRun, NeverRanReason::None},
      {"no cycle, long ago", 86400000, 0, Threads::Unknown, NeverRanReason::NoCpuTime},
      {"one cycle is a run", 86400000, 1, Threads::SomeMayRun, NeverRanReason::None},
      {"cycles unknown (the platform cannot tell)", 86400000, std::nullopt, Threads::Unknown, NeverRanReason::None},
      {"every thread suspended", 60000, 5000, Threads::AllSuspended, NeverRanReason::AllThreadsSuspended},
      {"every thread suspended, cycles unknown", 10, std::nullopt, Threads::AllSuspended,
       NeverRanReason::AllThreadsSuspended},
      {"every thread suspended and no cycle", 60000, 0, Threads::AllSuspended, NeverRanReason::AllThreadsSuspended},
      {"threads unknown, cycles used", 60000, 99, Threads::Unknown, NeverRanReason::None},
  };
  for (const Row& row : rows) {
    TRunningProcess p;
    p.ageMs = row.ageMs;
    p.cpuCycles = row.cycles;
    p.threads = row.threads;
    EXPECT_EQ(NeverRan(p), row.expected) << row.name;
  }
}

// Only the port decides here, and each side without one falls back to 27015. So "-port 27015"
// matches a guarded "+map de_dust2", and a command line without a port matches a guarded "-port
// 27015". The folder in the command line plays no part in the answer.
TEST(TakeOverRule, SameServerByThePortOfItsCommandLine) {
  struct Row {
    std::optional<std::string> commandLine;
    const char* guarded;
    bool same;
  };
  const Row rows[] = {
      {"\"C:\\srv\\HLDS.EXE\" -game cstrike -port 29900", "-game cstrike -port 29900", true},
      {"\"C:\\srv\\HLDS.EXE\" -game cstrike -port 29901", "-game cstrike -port 29900", false},
      {"\"C:\\srv\\HLDS.EXE\" -game cstrike", "-game cstrike -port 27015", true},  // no port is 27015
      {"\"C:\\srv\\HLDS.EXE\" -port 27015", "+map de_dust2", true},
      {"C:\\srv\\HLDS.EXE -port 28000", "-port 28000", true},         // an unquoted program token
      {"\"C:\\my srv\\HLDS.EXE\" -port 28000", "-port 28000", true},  // a blank inside the quotes
      // The program's token is no parameter, whatever it looks like.
      {"\"-port 1\\HLDS.EXE\" -port 28000", "-port 28000", true},
      // Quotes are dropped, as the server drops them.
      {"\"C:\\srv\\HLDS.EXE\" -port \"28000\"", "-port 28000", true},
      {"\"C:\\srv\\HLDS.EXE\"", "-port 27015", true},
      {std::nullopt, "-port 27015", false},  // unreadable: never taken to be ours
      {"", "-port 27015", true},             // read, and empty: no port, 27015
  };
  for (const Row& row : rows) {
    TRunningProcess p;
    p.commandLine = row.commandLine;
    EXPECT_EQ(SameServer(p, row.guarded), row.same) << row.commandLine.value_or("(unreadable)") << " / " << row.guarded;
  }
}

TEST(TakeOverRule, ChoiceKeepsTheOrderAndSortsEachProcessIntoOnePlace) {
  // Age and cycles stay at their defaults, so in this list the thread state alone marks a process
  // as one that never ran.
  auto at = [](const char* params, Threads threads = Threads::SomeMayRun) {
    TRunningProcess p;
    p.commandLine = std::string("\"C:\\srv\\HLDS.EXE\" ") + params;
    p.threads = threads;
    return p;
  };
  std::vector<TRunningProcess> found = {at("-port 2"), at("-port 1", Threads::AllSuspended), at("-port 1"),
                                        at("-port 1"), at("-port 3", Threads::AllSuspended)};
  // The indices are 0 to 5. 0 and 4 are on other ports and 5 is unreadable, so they are left; 1
  // matches but is suspended, so it is replaced; 2 is the first running match and is taken; 3
  // matches as well, but one is already taken, so it is left.
  found.push_back(TRunningProcess{});  // command line unreadable
  const TakeOverChoice c = ChooseTakeOver(found, "-port 1");
  // An ASSERT, because the next lines read element 0, which an empty list does not have.
  ASSERT_EQ(c.replace.size(), 1u);
  EXPECT_EQ(c.replace[0].index, 1u);
  EXPECT_EQ(c.replace[0].why, NeverRanReason::AllThreadsSuspended);
  EXPECT_TRUE(c.take);
  EXPECT_EQ(c.taken, 2u);
  // Another port's, even one that never ran, is another server's business.
  EXPECT_EQ(c.left, (std::vector<size_t>{0, 3, 4, 5}));
}

// The guardian is built on procs, so procs has to be declared before it. A test puts its servers
// into procs first and then calls Start.
struct TakeOverChoiceTest : ::testing::Test {
  FakeProcesses procs;
  GuardianOnFakeHost g{procs};
  ToldSink sink;
  // The path the guardian would launch from its default folder. Servers run from it match by file,
  // which leaves the port, the threads and the cycles to decide.
  const std::string program = ServerProgramPath(FakeGuardianHost::kFolder);
  void SetUp() override {
    g.AddSink(sink);
    g.Set(kKeyServerParams, "-game cstrike -port 29900");
  }
  // Takes an index into procs.procs, as RunFrom returns it, not a process id; FakeProcesses::Pid
  // turns one into the other.
  bool Running(size_t i) const { return procs.procs[i].running; }
  // The body once, then ticks of a guardian that still serves.
  void Start() {
    // The body looks for a running server as it launches, so a server added after this call is not
    // seen before the next relaunch.
    g.Execute();
    g.terminated = false;
  }
};

TEST_F(TakeOverChoiceTest, AServerThatNeverRanIsTerminatedRecordedAndReplaced) {
  const size_t stuck = procs.RunFrom(program, 10, "-game cstrike -port 29900");
  procs.procs[stuck].threads = Threads::AllSuspended;
  // The same 4000 has to come back as the uptime in the told outcome, which shows that it was read
  // from the process that was ended.
  procs.procs[stuck].ageMs = 4000;
  Start();
  EXPECT_FALSE(Running(stuck));
  EXPECT_EQ(procs.launches(), 1u) << "a new server in its place";
  EXPECT_NE(ServerProcess.dwProcessId, FakeProcesses::Pid(stuck));
  const std::vector<Outcome> replaced = sink.Of(Outcome::NeverRanReplaced);
  ASSERT_EQ(replaced.size(), 1u);
  EXPECT_EQ(replaced[0].pid, FakeProcesses::Pid(stuck));
  EXPECT_EQ(replaced[0].neverRan, NeverRanReason::AllThreadsSuspended);
  EXPECT_EQ(replaced[0].uptimeMs, 4000u);
  EXPECT_TRUE(sink.Of(Outcome::TakenOver).empty());
  // Whatever was opened to look at the stuck server and to end it must be closed again by now; a
  // handle left over would raise the count below above two.
  EXPECT_EQ(procs.badCloses, 0);
  EXPECT_EQ(procs.open.size(), 2u) << "only the new server's two handles are kept";
}

// The stuck server is put first on purpose: a choice that took the first match on the port would
// end up with it. Ending it calls for no launch here, since the second one already fills the
// place.
TEST_F(TakeOverChoiceTest, OneThatNeverRanBesideOneThatRunsTheRunningOneIsTakenOver) {
  const size_t stuck = procs.RunFrom(program, 10, "-port 29900");
  procs.procs[stuck].cpuCycles = 0;
  const size_t runs = procs.RunFrom(program, 20, "-port 29900");
  Start();
  EXPECT_FALSE(Running(stuck));
  EXPECT_EQ(sink.Of(Outcome::NeverRanReplaced).at(0).neverRan, NeverRanReason::NoCpuTime);
  EXPECT_EQ(procs.launches(), 0u);
  EXPECT_EQ(ServerProcess.dwProcessId, FakeProcesses::Pid(runs));
}

TEST_F(TakeOverChoiceTest, AServerOnAnotherPortIsNeverTakenOverNorSwitchedOff) {
  const size_t byHand = procs.RunFrom(program, 10, "-game cstrike -port 29901");
  Start();
  EXPECT_EQ(procs.launches(), 1u) << "the guarded port gets its own server";
  EXPECT_TRUE(sink.Of(Outcome::TakenOver).empty());
  // A launch appends its process to the list, so the last index is the guarded server, behind the
  // one started by hand.
  const size_t guarded = procs.procs.size() - 1;
  procs.End(guarded, 1);
  g.Tick();  // the relaunch looks again, and still leaves it
  EXPECT_EQ(procs.launches(), 2u);
  g.Set(kKeyStartServer, "0");
  g.Tick();
  // The index is worked out anew: the relaunch appended another process, and `guarded` names the
  // one that has already ended.
  EXPECT_FALSE(Running(procs.procs.size() - 1));
  EXPECT_TRUE(Running(byHand));
  // A guardian started switched off does not go after it either.
  FakeProcesses later;
  const size_t alone = later.RunFrom(program, 10, "-game cstrike -port 29901");
  // A new host starts without a record of a server, so the one guarded above does not carry over
  // into this half.
  GuardianOnFakeHost off{later};
  off.Set(kKeyServerParams, "-game cstrike -port 29900");
  off.Set(kKeyStartServer, "0");
  off.Execute();
  EXPECT_TRUE(later.procs[alone].running);
  EXPECT_TRUE(later.terminations.empty());
}

TEST_F(TakeOverChoiceTest, AServerWhoseCommandLineCannotBeReadIsLeftAlone) {
  const size_t unknown = procs.RunFrom(program, 10);
  // No command line at all, as opposed to an empty one, which would count as port 27015. The
  // guardian launches its own beside it rather than take or end a server it cannot identify.
  procs.procs[unknown].commandLine.reset();
  Start();
  EXPECT_EQ(procs.launches(), 1u);
  EXPECT_TRUE(Running(unknown));
}

TEST(TakeOverRecord, TheReplacementIsRecordedWithWhy) {
  FakeEventSink events;
  uint64_t now = 0;
  // The clock is read through `now`, which stays at 0, so both outcomes fall into the same minute.
  EventRecorder rec{events, [&] { return now; }};
  rec.Told({.kind = Outcome::NeverRanReplaced,
            .pid = 812,
            .uptimeMs = 5000,
            .neverRan = NeverRanReason::AllThreadsSuspended});
  // Another pid and another reason, and still a repeat. Its uptime would read 1:02:03, but no
  // entry is written to show it.
  rec.Told({.kind = Outcome::NeverRanReplaced, .pid = 813, .uptimeMs = 3723000, .neverRan = NeverRanReason::NoCpuTime});
  ASSERT_EQ(events.entries.size(), 1u) << "the second within the minute is held back as any repeat is";
  EXPECT_EQ(events.entries[0], (EventEntry{EventId::ServerNeverRan, EventType::Warning,
                                           {"812", NeverRanText(NeverRanReason::AllThreadsSuspended), "0:00:05"}}));
  EXPECT_NE(NeverRanText(NeverRanReason::NoCpuTime), NeverRanText(NeverRanReason::AllThreadsSuspended));
}

}  // namespace

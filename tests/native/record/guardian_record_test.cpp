// Which entries the guardian writes for what its body, its launcher and its
// watch tick do, against fake processes, a fake service and a fake clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "FakeEventSink.h"
#include "FakeGuardianHost.h"
#include "FakeProcesses.h"
#include "FakeQueryChannel.h"
#include "guardian/Guardian.h"
#include "hang/HangCheck.h"
#include "guardian/ServerProgram.h"

using namespace zn;

namespace {

struct GuardianRecord : ::testing::Test {
  FakeProcesses procs;
  GuardianOnFakeHost g{procs};
  FakeEventSink sink;
  uint64_t now = 5'000'000;
  EventRecorder rec{sink, [this] { return now; }};
  const std::string cmd = ServerCommandLine("C:\\srv", "-game cstrike");

  bool recorded = true;

  // A server switched on, not retried, silent for 3 s counting as hung
  // when the check is on, with no grace.
  void SetUp() override {
    g.Set(kKeyServerPath, "C:\\srv");
    g.Set(kKeyServerParams, "-game cstrike");
    g.Set(kKeyStartServer, "1");
    g.Set(kKeyAutoRetry, "0");
    g.Set(kKeyRetryCount, "0");
    g.Set(kKeyHideWindow, "1");
    g.Set(kKeyHangCheck, "0");
    g.Set(kKeySilenceSeconds, "3");
    g.Set(kKeyGraceSeconds, "0");
  }
  // The body as the service runs it, and then ticks as the timer would.
  void Start() {
    if (recorded) g.AddSink(rec);
    g.Execute();
    g.terminated = false;  // the tests go on ticking a serving guardian
  }
  void TickAfter(uint64_t ms) {
    now += ms;
    g.Tick();
  }
};

using ::testing::ElementsAre;

TEST_F(GuardianRecord, BodyRecordsServiceStartAndTheLaunch) {
  Start();
  ASSERT_EQ(sink.entries.size(), 2u);
  EXPECT_EQ(sink.entries[0], (EventEntry{EventId::ServiceStarted, EventType::Information, {}}));
  EXPECT_EQ(sink.entries[1],
            (EventEntry{EventId::ServerLaunched, EventType::Information, {std::to_string(procs.pid), cmd}}));
}

TEST_F(GuardianRecord, ATakeOverIsRecordedInsteadOfALaunchWithTheOthersLeftAlone) {
  const std::string program = ServerProgramPath("C:\\srv");
  const uint32_t younger = FakeProcesses::Pid(procs.RunFrom(program, 300));
  const uint32_t oldest = FakeProcesses::Pid(procs.RunFrom(program, 100));
  const uint32_t middle = FakeProcesses::Pid(procs.RunFrom(program, 200));
  procs.RunFrom("C:\\other\\HLDS.EXE", 50);
  Start();
  EXPECT_EQ(sink.entries,
            (std::vector<EventEntry>{{EventId::ServiceStarted, EventType::Information, {}},
                                     {EventId::ServerTakenOver, EventType::Information,
                                      {std::to_string(oldest), std::to_string(middle) + ", " + std::to_string(younger)}}}));
  sink.entries.clear();
  // Watched like its own: ended, it is relaunched and recorded so, and the
  // relaunch takes over one still running from the file.
  procs.EndProcess(ServerProcess.hProcess, 1, 61'000);
  TickAfter(1000);
  EXPECT_EQ(sink.entries,
            (std::vector<EventEntry>{{EventId::ServerRelaunched, EventType::Warning, {"1 (0x00000001)", "0:01:01", " "}},
                                     {EventId::ServerTakenOver, EventType::Information,
                                      {std::to_string(middle), std::to_string(younger)}}}));
  EXPECT_EQ(ServerProcess.dwProcessId, middle);
  EXPECT_EQ(procs.launches(), 0u);
}

TEST_F(GuardianRecord, SwitchedOffAtTheStartARunningServerIsRecordedAsSwitchedOff) {
  g.Set(kKeyStartServer, "0");
  const uint32_t server = FakeProcesses::Pid(procs.RunFrom(ServerProgramPath("C:\\srv"), 300));
  Start();
  EXPECT_EQ(sink.entries,
            (std::vector<EventEntry>{{EventId::ServiceStarted, EventType::Information, {}},
                                     {EventId::ServerSwitchedOff, EventType::Information, {std::to_string(server)}}}));
}

TEST_F(GuardianRecord, BodySwitchedOffRecordsOnlyTheStart) {
  g.Set(kKeyStartServer, "0");
  Start();
  TickAfter(1000);  // nothing launched: the termination has nothing to end
  EXPECT_THAT(sink.Ids(), ElementsAre(EventId::ServiceStarted));
}

// One tick per row, each on a guardian that is serving a running server.
TEST_F(GuardianRecord, EachTickOutcomeItsEntry) {
  Start();
  sink.entries.clear();
  void* first = ServerProcess.hProcess;
  uint32_t firstPid = ServerProcess.dwProcessId;

  TickAfter(1000);  // running, switched on
  EXPECT_TRUE(sink.entries.empty());

  procs.EndProcess(first, 7, 3'723'000);  // found ended, switched on: relaunched
  TickAfter(61'000);                // past the minute of the first launch entry
  ASSERT_EQ(sink.entries.size(), 2u);
  EXPECT_EQ(sink.entries[0],
            (EventEntry{EventId::ServerRelaunched, EventType::Warning, {"7 (0x00000007)", "1:02:03", " "}}));
  EXPECT_EQ(sink.entries[1].id, EventId::ServerLaunched);
  EXPECT_NE(sink.entries[1].strings[0], std::to_string(firstPid));
  sink.entries.clear();

  g.Set(kKeyStartServer, "0");  // running, switched off: terminated
  uint32_t secondPid = ServerProcess.dwProcessId;
  TickAfter(1000);
  EXPECT_EQ(sink.entries, (std::vector<EventEntry>{
                              {EventId::ServerSwitchedOff, EventType::Information, {std::to_string(secondPid)}}}));
  sink.entries.clear();

  TickAfter(1000);  // ended (by the termination), switched off: nothing
  TickAfter(1000);
  EXPECT_TRUE(sink.entries.empty());
}

TEST_F(GuardianRecord, ServerEndingEverySecondIsSummarisedNotRepeated) {
  Start();
  for (int i = 0; i < 120; ++i) {
    procs.EndProcess(ServerProcess.hProcess, 1, 900);
    TickAfter(1000);
  }
  g.terminated = true;
  // The body's end releases what is still held.
  rec.FlushAll();
  int relaunched = 0, launched = 0;
  uint64_t held = 0;
  for (const auto& e : sink.entries) {
    relaunched += e.id == EventId::ServerRelaunched;
    launched += e.id == EventId::ServerLaunched;
    if (e.id == EventId::Suppressed) held += std::stoull(e.strings[0]);
  }
  EXPECT_LE(relaunched, 3);
  EXPECT_LE(launched, 3);
  EXPECT_EQ(relaunched + launched + held, 120u + 121u);
}

TEST_F(GuardianRecord, ServerThatStopsAnsweringIsRecordedWhenTerminated) {
  FakeQueryChannel channel;  // nothing ever answers
  HangCheck check{channel, [this] { return now; }};
  g.AddWatch(check);
  g.Set(kKeyHangCheck, "1");
  Start();
  sink.entries.clear();
  const uint32_t pid = ServerProcess.dwProcessId;
  for (int i = 0; i < 10 && sink.entries.empty(); ++i) TickAfter(1000);
  EXPECT_EQ(sink.entries, (std::vector<EventEntry>{
                              {EventId::ServerNotAnswering, EventType::Warning, {std::to_string(pid), "3", " "}}}));
}

TEST_F(GuardianRecord, FailedLaunchRetriesThenGivesUpAndStillRemovesTheService) {
  procs.launchable = [](const TCreateProcessCall&) { return false; };
  procs.error = 2;
  g.Set(kKeyAutoRetry, "1");
  g.Set(kKeyRetryCount, "2");
  Start();
  EXPECT_EQ(g.removes, 1);
  EXPECT_THAT(sink.Ids(), ElementsAre(EventId::ServiceStarted, EventId::LaunchRetried, EventId::Suppressed,
                                      EventId::GaveUp));
  EXPECT_EQ(sink.entries[1].strings, (std::vector<std::string>{"2", "1", "2"}));
  EXPECT_EQ(sink.entries[2].strings[0], "1");  // the second retry, held back
  EXPECT_EQ(sink.entries[3], (EventEntry{EventId::GaveUp, EventType::Error, {"3", "2"}}));
}

TEST_F(GuardianRecord, WithoutRetryOneAttemptIsAllTheRecordNames) {
  procs.launchable = [](const TCreateProcessCall&) { return false; };
  procs.error = 5;
  Start();
  EXPECT_THAT(sink.Ids(), ElementsAre(EventId::ServiceStarted, EventId::GaveUp));
  EXPECT_EQ(sink.entries[1].strings, (std::vector<std::string>{"1", "5"}));
}

// A relaunch that fails in a way that may pass (a sharing violation while a
// scanner holds the program, the system's internal error under load) is tried
// again at each tick for a minute; what cannot pass, and the first launch of
// a run, give up as before.
TEST_F(GuardianRecord, APassingRelaunchFailureIsTriedAgainForAMinute) {
  constexpr uint32_t kSharingViolation = 32, kInternalError = 1359, kNotFound = 2, kBadImage = 193, kDenied = 5;
  struct Row {
    const char* name;
    uint32_t error;
    bool firstLaunch;  // else a relaunch after the server ran
    int failingTicks;  // ticks whose creation fails after the failed launch itself
    bool comesBack;
    int tries;  // creations made, including the one that succeeds
  };
  const Row rows[] = {
      {"sharing violation, back after 3 s", kSharingViolation, false, 3, true, 5},
      {"internal error, back after 59 s", kInternalError, false, 59, true, 61},
      {"internal error for good", kInternalError, false, 1000, false, 61},
      {"not found", kNotFound, false, 1000, false, 1},
      {"bad image", kBadImage, false, 1000, false, 1},
      {"access denied", kDenied, false, 1000, false, 1},
      // The first launch: the system's failure is tried again, the rest given up at once.
      {"first launch, internal error, back after 5 s", kInternalError, true, 5, true, 7},
      {"first launch, internal error for good", kInternalError, true, 1000, false, 61},
      {"first launch, sharing violation", kSharingViolation, true, 1000, false, 1},
  };
  for (const Row& row : rows) {
    FakeProcesses p;
    GuardianOnFakeHost fg{p};
    FakeEventSink entries;
    EventRecorder record{entries, [this] { return now; }};
    fg.AddSink(record);
    fg.Set(kKeyServerPath, "C:\\srv");
    int fails = row.failingTicks + 1;
    const size_t fromCall = row.firstLaunch ? 0 : 1;
    p.error = row.error;
    p.launchable = [&](const TCreateProcessCall&) { return p.calls.size() <= fromCall || fails-- <= 0; };
    fg.onRemove = [&] { fg.threadAlive = false; };
    fg.Execute();
    fg.terminated = false;
    if (!row.firstLaunch) {
      ASSERT_EQ(p.launches(), 1u) << row.name;
      p.End(0, 1, 60000);
      now += 1000;
      fg.Tick();
    }
    for (int i = 0; i < 70 && fg.removes == 0; ++i) {
      now += 1000;
      fg.Tick();
    }
    const size_t ranBefore = row.firstLaunch ? 0 : 1;
    EXPECT_EQ(p.calls.size(), ranBefore + row.tries) << row.name;
    EXPECT_EQ(fg.removes, row.comesBack ? 0 : 1) << row.name;
    EXPECT_EQ(p.launches(), ranBefore + (row.comesBack ? 1 : 0)) << row.name;
    if (row.comesBack) {
      EXPECT_TRUE(p.procs.back().running) << row.name;
      EXPECT_EQ(ServerProcess.dwProcessId, p.pid) << row.name;
    } else {
      // Given up once, naming every attempt and the last error.
      ASSERT_FALSE(entries.entries.empty()) << row.name;
      EXPECT_EQ(entries.entries.back(),
                (EventEntry{EventId::GaveUp, EventType::Error, {std::to_string(row.tries), std::to_string(row.error)}}))
          << row.name;
    }
    // Entry 6 once, the rest held back by the record as every repeat is;
    // the server's end told once, not again at each try.
    int retried = 0, relaunching = 0;
    for (const EventEntry& e : entries.entries) {
      retried += e.id == EventId::LaunchRetried;
      relaunching += e.id == EventId::ServerRelaunched;
    }
    // (The fake's body ends right after its first launch, and the record's
    // end writes out what it held: retries of a first launch after that are
    // told anew, once.)
    EXPECT_EQ(retried, row.tries > 1 ? (row.firstLaunch ? 2 : 1) : 0) << row.name;
    EXPECT_EQ(relaunching, row.firstLaunch ? 0 : 1) << row.name;
    EXPECT_EQ(p.badCloses, 0) << row.name;
  }
}

TEST_F(GuardianRecord, NoRecordNoEntriesAndTheSameBehaviour) {
  recorded = false;
  Start();
  procs.EndProcess(ServerProcess.hProcess, 1, 10);
  TickAfter(1000);
  EXPECT_TRUE(sink.entries.empty());
  EXPECT_EQ(procs.procs.size(), 2u);  // still relaunched
}

}  // namespace

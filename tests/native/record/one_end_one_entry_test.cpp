// One end, one entry: an end the guardian made and told (a watch's
// termination, the switch-off, the update's end) is not written again as an
// unexpected one once the tick finds the server gone, while an end of the
// server's own is written as always.
#include <gtest/gtest.h>

#include <optional>

#include "FakeEventSink.h"
#include "EndingWatch.h"
#include "FakeGuardianHost.h"
#include "FakeProcesses.h"
#include "guardian/Guardian.h"
#include "record/EventRecord.h"

using namespace zn;

namespace {

struct OneEndOneEntry : ::testing::Test {
  FakeProcesses procs;
  GuardianOnFakeHost g{procs};
  FakeEventSink sink;
  uint64_t now = 5'000'000;
  EventRecorder rec{sink, [this] { return now; }};
  EndingWatch watch;

  void SetUp() override {
    g.Set(kKeyServerPath, "C:\\srv");
    g.Set(kKeyStartServer, "1");
    g.AddWatch(watch);
    g.AddSink(rec);
    g.Execute();
    g.terminated = false;
  }
  // Past the record's minute, so that nothing is held back as a repeat.
  void Tick() {
    now += 61'000;
    g.Tick();
  }
  std::vector<uint32_t> Ids() {
    std::vector<uint32_t> ids = sink.Ids();
    sink.entries.clear();
    return ids;
  }
};

TEST_F(OneEndOneEntry, AWatchsTerminationIsItsOwnEntryAlone) {
  struct Case {
    Outcome::Kind kind;
    uint32_t id;
  };
  const Case cases[] = {
      {Outcome::NotAnswering, EventId::ServerNotAnswering},
      {Outcome::ScheduledRestart, EventId::ScheduledRestart},
      {Outcome::HeldUpByDialog, EventId::ServerHeldUpByDialog},
      {Outcome::UpdateEnding, EventId::UpdateEnding},
      {Outcome::UpdateNotAnswering, EventId::ServerNotAnswering},
  };
  Tick();
  Ids();
  for (const Case& c : cases) {
    watch.ask = c.kind;
    Tick();  // terminated
    Tick();  // seen gone, launched again
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{c.id, EventId::ServerLaunched})) << c.kind;
  }
  // The server's own end is written as it always was.
  procs.EndProcess(ServerProcess.hProcess, 1, 61'000);
  Tick();
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{EventId::ServerRelaunched, EventId::ServerLaunched}));
}

TEST_F(OneEndOneEntry, ASwitchOnAfterASwitchOffIsALaunchAlone) {
  Tick();
  Ids();
  g.Set(kKeyStartServer, "0");
  Tick();
  Tick();
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{EventId::ServerSwitchedOff}));
  g.Set(kKeyStartServer, "1");
  Tick();
  Tick();
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{EventId::ServerLaunched}));
  // And the next end of the server's own is one again.
  procs.EndProcess(ServerProcess.hProcess, 3, 61'000);
  Tick();
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{EventId::ServerRelaunched, EventId::ServerLaunched}));
}

}  // namespace

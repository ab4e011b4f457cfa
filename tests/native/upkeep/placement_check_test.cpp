// Where and how the server runs: every launch's call carries the cores and
// the priority class, a host without the keys gets today's call, and what the
// launch cannot use is recorded once and never holds the launch back.
#include <gtest/gtest.h>

#include "FakeEventSink.h"
#include "FakeGuardianHost.h"
#include "FakeProcesses.h"
#include "ToldSink.h"
#include "guardian/Guardian.h"
#include "record/EventRecord.h"
#include "upkeep/PlacementCheck.h"

using namespace zn;

namespace {

struct PlacementTest : ::testing::Test {
  FakeProcesses procs;
  GuardianOnFakeHost g{procs};
  FakeEventSink sink;
  EventRecorder rec{sink, [] { return uint64_t{1}; }};
  std::unique_ptr<PlacementCheck> check;

  void SetUp() override {
    procs.cores = 0xF;  // a host of four logical processors
    check = std::make_unique<PlacementCheck>(procs.cores);
    g.AddWatch(*check);
    g.AddSink(rec);
    g.Set(kKeyStartServer, "1");
  }
  void Start() {
    g.Execute();
    ASSERT_NE(ServerProcess.hProcess, nullptr);
    g.terminated = false;
  }
  void Relaunch() {
    procs.End(procs.launches() - 1, 1);
    g.Tick();
  }
  std::vector<EventEntry> Entries(uint32_t id) const {
    std::vector<EventEntry> out;
    for (const EventEntry& e : sink.entries)
      if (e.id == id) out.push_back(e);
    return out;
  }
};

TEST_F(PlacementTest, NoKeysNoPlacementAndTheCallAsBefore) {
  Start();
  Relaunch();
  ASSERT_EQ(procs.calls.size(), 2u);
  for (const TCreateProcessCall& c : procs.calls) {
    EXPECT_FALSE(c.placement.Any());
    EXPECT_EQ(c.creationFlags, kCreateDefaultErrorMode);  // nothing suspended by the launcher
  }
  EXPECT_TRUE(sink.Ids().size() > 0);
  EXPECT_TRUE(Entries(EventId::CoresLeftOut).empty());
  EXPECT_TRUE(Entries(EventId::PriorityUnknown).empty());
}

TEST_F(PlacementTest, EveryLaunchCarriesTheCoresAndThePriority) {
  g.Set(kKeyCpuAffinity, "1-2");
  g.Set(kKeyProcessPriority, "高于正常");
  g.Set(kKeyAutoRetry, "1");
  g.Set(kKeyRetryCount, "2");
  // The first attempt fails: the retry carries them as well.
  procs.launchable = [this](const TCreateProcessCall&) { return procs.calls.size() > 1; };
  Start();
  Relaunch();
  Relaunch();
  ASSERT_EQ(procs.calls.size(), 4u);
  for (const TCreateProcessCall& c : procs.calls) {
    EXPECT_EQ(c.placement.affinity, uint64_t{0x6});
    EXPECT_EQ(c.placement.priorityClass, kAboveNormalPriority);
    EXPECT_EQ(c.creationFlags, kCreateDefaultErrorMode);  // suspending is the platform layer's
  }
  ASSERT_TRUE(Entries(EventId::CoresLeftOut).empty());

  // A hand edit counts from the next launch.
  g.Set(kKeyProcessPriority, "低");
  g.Set(kKeyCpuAffinity, "");
  Relaunch();
  EXPECT_FALSE(procs.calls.back().placement.affinity);
  EXPECT_EQ(procs.calls.back().placement.priorityClass, kIdlePriority);
}

TEST_F(PlacementTest, ALaunchIsToldWhatTheServerWasGiven) {
  ToldSink told;
  g.AddSink(told);
  g.Set(kKeyCpuAffinity, "3");
  g.Set(kKeyProcessPriority, "高");
  Start();
  ASSERT_EQ(told.Count(Outcome::Launched), 1u);
  EXPECT_EQ(told.Of(Outcome::Launched)[0].affinity, 0x8u);
  EXPECT_EQ(told.Of(Outcome::Launched)[0].priorityClass, kHighPriority);
}

// A list of cores this host lacks is recorded and ignored, once per value;
// the launch goes on without an affinity.
TEST_F(PlacementTest, CoresTheHostLacksAreRecordedOnceAndIgnored) {
  g.Set(kKeyCpuAffinity, "4-7");
  Start();
  for (int i = 0; i < 3; ++i) g.Tick();
  Relaunch();
  ASSERT_EQ(procs.launches(), 2u);
  for (const TCreateProcessCall& c : procs.calls) EXPECT_FALSE(c.placement.Any());
  ASSERT_EQ(Entries(EventId::CoresLeftOut).size(), 1u);
  EXPECT_EQ(Entries(EventId::CoresLeftOut)[0].strings, (std::vector<std::string>{"4, 5, 6, 7", "-"}));
  EXPECT_EQ(Entries(EventId::CoresLeftOut)[0].type, EventType::Warning);

  // Some of them exist, and junk beside them: those that exist count.
  g.Set(kKeyCpuAffinity, "x, 2-5");
  g.Tick();
  Relaunch();
  EXPECT_EQ(procs.calls.back().placement.affinity, uint64_t{0xC});
  ASSERT_EQ(Entries(EventId::CoresLeftOut).size(), 2u);
  EXPECT_EQ(Entries(EventId::CoresLeftOut)[1].strings, (std::vector<std::string>{"x, 4, 5", "2-3"}));

  // A good list is told nothing.
  g.Set(kKeyCpuAffinity, "0,1");
  for (int i = 0; i < 3; ++i) g.Tick();
  EXPECT_EQ(Entries(EventId::CoresLeftOut).size(), 2u);
}

TEST_F(PlacementTest, AnUnknownWordIsRecordedOnceAndTheServerRunsAtNormal) {
  g.Set(kKeyProcessPriority, "实时");
  Start();
  for (int i = 0; i < 3; ++i) g.Tick();
  EXPECT_FALSE(procs.calls[0].placement.priorityClass);
  ASSERT_EQ(Entries(EventId::PriorityUnknown).size(), 1u);
  EXPECT_EQ(Entries(EventId::PriorityUnknown)[0].strings, (std::vector<std::string>{"实时"}));
  // Both wrong in one edit: both told, one tick after the other.
  g.Set(kKeyProcessPriority, "最高");
  g.Set(kKeyCpuAffinity, "9");
  g.Tick();
  g.Tick();
  EXPECT_EQ(Entries(EventId::PriorityUnknown).size(), 2u);
  EXPECT_EQ(Entries(EventId::CoresLeftOut).size(), 1u);
}

}  // namespace

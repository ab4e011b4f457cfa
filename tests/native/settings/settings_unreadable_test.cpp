// The guardian tells a settings file that cannot be read once for each time
// it becomes so, and goes on by the last settings it read.
#include <gtest/gtest.h>

#include <vector>

#include "FakeEventSink.h"
#include "FakeGuardianHost.h"
#include "FakeProcesses.h"
#include "record/EventRecord.h"

using namespace zn;

namespace {

TEST(SettingsUnreadable, RecordedOncePerEpisodeAndTheServerLeftAsItWas) {
  FakeProcesses procs;
  GuardianOnFakeHost g{procs};
  FakeEventSink events;
  uint64_t now = 0;
  EventRecorder rec{events, [&] { return now; }};
  g.AddSink(rec);
  g.Execute();
  g.terminated = false;
  ASSERT_EQ(procs.launches(), 1u);
  auto unreadable = [&] {
    size_t n = 0;
    for (const EventEntry& e : events.entries) n += e.id == EventId::SettingsUnreadable;
    return n;
  };
  for (int episode = 1; episode <= 2; ++episode) {
    g.lockedError = 32;
    g.Set(kKeyStartServer, "0");  // not seen: the file cannot be read
    for (int i = 0; i < 5; ++i) {
      now += 61000;  // past the record's own minute of holding back
      g.Tick();
    }
    EXPECT_EQ(unreadable(), static_cast<size_t>(episode));
    EXPECT_TRUE(procs.terminations.empty());
    g.lockedError = 0;
    g.Set(kKeyStartServer, "1");
    g.Tick();
  }
  EXPECT_EQ(events.entries.back().strings, std::vector<std::string>{"32"});
}

}  // namespace

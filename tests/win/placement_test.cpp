// Where and how the server runs, end to end: the real guardian launches the
// stand-in with the cores of CPU亲和 and the class of 进程优先级, and the
// stand-in's own look at itself (in HLDS.LOG) shows them on the first
// launch, after a kill and after an edit; a list naming no core of the host
// is recorded and the server runs all the same; without the keys the server
// runs as the platform starts any program.
#include <gtest/gtest.h>

#include "record/EventRecord.h"
#include "support/EventLogReader.h"
#include "support/GuardedServer.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

using Placed = gt::Launch;

// The n-th launch (1-based) as the stand-in saw itself run.
Placed WaitForPlacement(const wt::GuardedServer& g, size_t n) {
  const std::vector<gt::Launch> l = gt::WaitForLaunches(g.Dir(), n, 10000);
  return l.size() >= n ? l[n - 1] : Placed{};
}

void ExpectPlaced(const Placed& p, unsigned long long affinity, DWORD priority) {
  EXPECT_EQ(p.affinity, affinity) << "server " << p.pid;
  EXPECT_EQ(p.priority, priority) << "server " << p.pid;
}

DWORD_PTR HostCores() {
  DWORD_PTR own = 0, system = 0;
  GetProcessAffinityMask(GetCurrentProcess(), &own, &system);
  return system;
}

// The cores a program started with no say of its own runs on: those the
// test itself was given, which a run pinned to some of the host's cores
// (taskset) narrows for every process it starts.
DWORD_PTR InheritedCores() {
  DWORD_PTR own = 0, system = 0;
  GetProcessAffinityMask(GetCurrentProcess(), &own, &system);
  return own;
}

TEST(Placement, CoresAndPriorityHoldAcrossAKillAndARelaunch) {
  ASSERT_GE(HostCores() & 0x3, 0x3u) << "two logical processors needed";
  wt::GuardedServer g("placement", {std::string(kKeyCpuAffinity) + "=1", std::string(kKeyProcessPriority) + "=高于正常"});
  ASSERT_TRUE(g.Install());
  const Placed first = WaitForPlacement(g, 1);
  ASSERT_NE(first.pid, 0u);
  ExpectPlaced(first, 0x2, ABOVE_NORMAL_PRIORITY_CLASS);
  EXPECT_TRUE(gt::Alive(first.pid)) << "the server was left suspended or ended";

  Sleep(1500);
  ASSERT_TRUE(gt::Kill(first.pid));
  const Placed second = WaitForPlacement(g, 2);
  ASSERT_NE(second.pid, 0u);
  ExpectPlaced(second, 0x2, ABOVE_NORMAL_PRIORITY_CLASS);

  // An edit counts from the next launch.
  gt::SetKey(g.Dir() + kSettingsFileName, kKeyCpuAffinity, "0,1");
  gt::SetKey(g.Dir() + kSettingsFileName, kKeyProcessPriority, "低");
  Sleep(1500);
  ASSERT_TRUE(gt::Kill(second.pid));
  const Placed third = WaitForPlacement(g, 3);
  ASSERT_NE(third.pid, 0u);
  ExpectPlaced(third, 0x3, IDLE_PRIORITY_CLASS);
  // The server answers as any server does: it runs.
  EXPECT_TRUE(gt::Alive(third.pid));
}

TEST(Placement, WithoutTheKeysTheServerRunsAsAnyProgram) {
  wt::GuardedServer g("placement_none", {});
  ASSERT_TRUE(g.Install());
  const Placed p = WaitForPlacement(g, 1);
  ASSERT_NE(p.pid, 0u);
  EXPECT_EQ(p.affinity, InheritedCores());
  EXPECT_EQ(p.priority, static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
}

TEST(Placement, AListOfCoresTheHostLacksIsRecordedAndTheServerRuns) {
  const DWORD_PTR host = HostCores();
  int missing = 0;
  while (missing < 63 && (host >> missing & 1)) ++missing;
  ASSERT_FALSE(host >> missing & 1) << "a host of 64 cores has none missing";
  const size_t before = wt::LoggedEventCount(EventId::CoresLeftOut);
  wt::GuardedServer g("placement_missing", {std::string(kKeyCpuAffinity) + "=" + std::to_string(missing),
                                            std::string(kKeyProcessPriority) + "=高"});
  ASSERT_TRUE(g.Install());
  const Placed p = WaitForPlacement(g, 1);
  ASSERT_NE(p.pid, 0u);
  EXPECT_EQ(p.affinity, InheritedCores());  // ignored: the cores any program gets
  EXPECT_EQ(p.priority, static_cast<DWORD>(HIGH_PRIORITY_CLASS));
  EXPECT_TRUE(wt::WaitFor([&] { return wt::LoggedEventCount(EventId::CoresLeftOut) == before + 1; }, 60000));
  bool named = false;
  for (const wt::LoggedEvent& e : wt::ReadLoggedEvents())
    if (e.id == EventId::CoresLeftOut && !e.strings.empty())
      named = e.strings[0] == std::to_string(missing) && e.strings.size() == 2 && e.strings[1] == "-";
  EXPECT_TRUE(named);
}

}  // namespace

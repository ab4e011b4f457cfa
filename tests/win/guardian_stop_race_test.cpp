// A stop sent while the guardian relaunches, or as soon as it shows running:
// no server is created after the stop was taken, so none runs unguarded,
// and the service is stopped only after anything it did. Judged by the
// creation times the servers report against the moment the stop returned.
#include <gtest/gtest.h>

#include <vector>

#include "framework/Handle_win.h"
#include "guardian/ServiceIdentity.h"
#include "support/GuardedServer.h"
#include "support/ServiceTest.h"
#include "support/WinTest.h"

namespace {

// Every server started from the folder after the stop had returned.
std::vector<DWORD> CreatedAfter(const std::string& dir, ULONGLONG stopReturned) {
  std::vector<DWORD> late;
  for (const gt::Launch& l : gt::Launches(dir))
    if (l.created >= stopReturned) late.push_back(l.pid);
  return late;
}

struct StopRace : ::testing::Test {
  wt::GuardedServer g{"stop_race", {}};

  // Sends the stop; waits until the service is stopped and its process has
  // ended, then a little for a stand-in's late record; when the stop returned.
  ULONGLONG Stop() {
    const DWORD guardian = gt::GuardianPid();
    const zn::KernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, guardian));
    EXPECT_TRUE(gt::StopGuardian()) << "stop refused, error " << GetLastError();
    const ULONGLONG returned = wt::SystemNow();
    EXPECT_TRUE(wt::WaitForServiceState(zn::kServiceName, SERVICE_STOPPED, 60000));
    if (process) {
      EXPECT_EQ(WaitForSingleObject(process.get(), 10000), WAIT_OBJECT_0);
    }
    Sleep(300);
    return returned;
  }
};

TEST_F(StopRace, KillThenStop) {
  ASSERT_TRUE(g.Install());
  DWORD server = g.WaitForLaunch(1, 60000);
  ASSERT_NE(server, 0u);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    Sleep(1200);  // past a launch's first second, so its end brings the tick forward
    const int delayMs = round * 20 / 11;  // 0 to 20 ms
    ASSERT_TRUE(gt::Kill(server));
    if (delayMs) Sleep(delayMs);
    const ULONGLONG returned = Stop();
    EXPECT_EQ(CreatedAfter(g.Dir(), returned), std::vector<DWORD>{}) << delayMs << " ms after the kill";
    // Started again for the next round: it launches one (the killed one is gone).
    const size_t before = g.ServerPids().size();
    ASSERT_TRUE(gt::StartGuardian());
    ASSERT_TRUE(wt::WaitForServiceState(zn::kServiceName, SERVICE_RUNNING, 60000));
    // Any server running from the folder now is the one it guards.
    server = 0;
    wt::WaitFor(
        [&] {
          for (DWORD pid : g.ServerPids())
            if (gt::Alive(pid)) server = pid;
          return server != 0;
        },
        10000);
    ASSERT_NE(server, 0u) << before << " launches, none running";
  }
}

TEST_F(StopRace, StartThenStop) {
  ASSERT_TRUE(g.Install());
  ASSERT_NE(g.WaitForLaunch(1, 60000), 0u);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    // Each round begins with no server running, so the body's launch creates one.
    ULONGLONG returned = Stop();
    gt::KillAll(g.Dir());
    ASSERT_TRUE(gt::StartGuardian());
    // As soon as it shows running, closer than the usual 20 ms poll.
    const ULONGLONG start = GetTickCount64();
    while (gt::ServiceState() != SERVICE_RUNNING && GetTickCount64() - start < 10000) Sleep(1);
    returned = Stop();
    EXPECT_EQ(CreatedAfter(g.Dir(), returned), std::vector<DWORD>{});
    ASSERT_TRUE(gt::StartGuardian());
    ASSERT_TRUE(wt::WaitForServiceState(zn::kServiceName, SERVICE_RUNNING, 60000));
  }
}

}  // namespace

// Stop requests that arrive while the guardian launches: a server that exits
// at once makes every tick a launch, and the stops are aimed at the ticks by
// the launch rhythm (and, in between, at the body's own first launch right
// after a start). Every stop must end the service within a few seconds,
// never leaving it stop-pending, and the guardian's process with it; and no
// server may be created once the stop was taken. The stand-in exits at
// once, so a late one is seen by the creation time it records.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/Handle_win.h"
#include "guardian/ServiceIdentity.h"
#include "support/GuardianTest.h"
#include "support/ServiceTest.h"
#include "support/WinTest.h"

namespace {

ULONGLONG Ms() { return GetTickCount64(); }

// Waits for the next line of HLDS.LOG, polling closely; returns when it
// appeared, 0 after the timeout.
ULONGLONG NextLaunchSeen(const std::string& dir, DWORD timeoutMs) {
  const size_t known = gt::Launches(dir).size();
  const ULONGLONG start = Ms();
  while (Ms() - start < timeoutMs) {
    if (gt::Launches(dir).size() > known) return Ms();
    Sleep(2);
  }
  return 0;
}

TEST(GuardianStopWhileLaunching, EveryStopEndsTheServicePromptly) {
  const gt::GuardianFolder folder("stop launching");
  const std::string& dir = folder.dir;
  const std::string& exe = folder.exe;
  wt::WriteFile(dir + "EXITCODE.TXT", "1");
  ASSERT_TRUE(gt::InstallGuardian(exe));
  ASSERT_GE(gt::WaitForLaunches(dir, 2, 10000).size(), 2u);

  // Around the next tick: the timer starts again once a launch has
  // returned, and the stand-in's record comes some 50 ms after the launch.
  struct Stop {
    int aim;          // ms from the expected tick
    bool atTheBody;   // right after a start instead
  };
  std::vector<Stop> stops;
  const int aims[] = {-80, -50, -30, -15, -5, 0, 5, 15, 30, 60, 100};
  for (size_t i = 0; i < std::size(aims); ++i) {
    stops.push_back({aims[i], false});
    if (i % 3 == 0) stops.push_back({0, true});
  }

  std::vector<DWORD> stopMs;
  for (size_t i = 0; i < stops.size(); ++i) {
    const Stop& s = stops[i];
    SCOPED_TRACE(testing::Message() << "stop " << i << (s.atTheBody ? " at the body's launch" : " aimed ")
                                    << (s.atTheBody ? "" : std::to_string(s.aim) + " ms from the tick"));
    if (!s.atTheBody) {
      const ULONGLONG seen = NextLaunchSeen(dir, 5000);
      ASSERT_NE(seen, 0u) << "the server is not being relaunched";
      const ULONGLONG at = seen + 950 + s.aim;
      if (Ms() < at) Sleep(static_cast<DWORD>(at - Ms()));
    }
    const DWORD guardian = gt::GuardianPid();
    ASSERT_NE(guardian, 0u);
    const zn::KernelHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, guardian));
    ASSERT_TRUE(process);
    const ULONGLONG t0 = Ms();
    ASSERT_TRUE(gt::StopGuardian()) << "stop refused, error " << GetLastError() << ", state " << gt::ServiceState();
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG stopReturned = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    const bool stopped = wt::WaitFor([] { return gt::ServiceState() == SERVICE_STOPPED; }, 5000);
    const DWORD took = static_cast<DWORD>(Ms() - t0);
    ASSERT_TRUE(stopped) << "state " << gt::ServiceState() << " after 5 s";
    stopMs.push_back(took);
    EXPECT_EQ(wt::ServiceExitCode(zn::kServiceName), static_cast<DWORD>(NO_ERROR));
    const bool ended = WaitForSingleObject(process.get(), 5000) == WAIT_OBJECT_0;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process.get(), &code);
    ASSERT_TRUE(ended) << "the guardian process stays";
    EXPECT_EQ(code, 0u) << "the guardian process did not end cleanly";
    Sleep(200);  // a stand-in created at the end writes its line a little later
    for (const gt::Launch& l : gt::Launches(dir))
      EXPECT_LT(l.created, stopReturned) << "server " << l.pid << " created after the stop was taken";

    ASSERT_TRUE(gt::StartGuardian()) << "start refused, error " << GetLastError();
    ASSERT_TRUE(wt::WaitFor([] { return gt::ServiceState() == SERVICE_RUNNING; }, 60000))
        << "state " << gt::ServiceState();
  }
  std::sort(stopMs.begin(), stopMs.end());
  printf("%zu stops: median %lu ms, slowest %lu ms\n", stopMs.size(), stopMs[stopMs.size() / 2], stopMs.back());
}

}  // namespace

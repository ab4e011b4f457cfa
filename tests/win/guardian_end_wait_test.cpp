// Between its one-second ticks the guardian also waits on the server's
// process: a killed server is started again at once, not at the next tick,
// while a switched-off server that ends stays ended, and a stop that arrives
// during that wait still ends the service within moments.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/Handle_win.h"
#include "guardian/ServiceIdentity.h"
#include "support/GuardedServer.h"
#include "support/ServiceTest.h"

using namespace zn;

namespace {

// The system clock the process times are kept in, in milliseconds.
double Ms(const FILETIME& ft) {
  return ((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) / 10000.0;
}

// When the system created pid, or 0.
double CreatedMs(DWORD pid) {
  const zn::KernelHandle h(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!h) return 0;
  FILETIME c{}, e{}, k{}, u{};
  const bool ok = GetProcessTimes(h.get(), &c, &e, &k, &u);
  return ok ? Ms(c) : 0;
}

// Kills pid and returns when it ended, by its own exit time; 0 on failure.
double KillAndTimeItsEnd(DWORD pid) {
  const zn::KernelHandle h(
      OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!h) return 0;
  FILETIME c{}, e{}, k{}, u{};
  const bool ended = TerminateProcess(h.get(), 1) && WaitForSingleObject(h.get(), 5000) == WAIT_OBJECT_0 &&
                     GetProcessTimes(h.get(), &c, &e, &k, &u);
  return ended ? Ms(e) : 0;
}

// Past the first second of a server's life, when its end no longer waits for
// the tick; at a random moment, so the kills fall on every phase of the tick.
void PastItsFirstSecond() { Sleep(1200 + static_cast<DWORD>(rand() % 800)); }

TEST(GuardianEndWait, KilledServerIsStartedAgainBeforeTheNextTick) {
  wt::GuardedServer g("end wait kill", {});
  ASSERT_TRUE(g.Install());
  ASSERT_NE(g.WaitForLaunch(1, 60000), 0u);
  srand(GetTickCount());

  constexpr size_t kKills = 10;
  std::vector<double> delays;
  for (size_t i = 1; i <= kKills; ++i) {
    SCOPED_TRACE(testing::Message() << "kill " << i);
    PastItsFirstSecond();
    const double ended = KillAndTimeItsEnd(g.ServerPids().back());
    ASSERT_NE(ended, 0);
    const DWORD next = g.WaitForLaunch(i + 1, 5000);
    ASSERT_NE(next, 0u) << "not relaunched within 5 s";
    const double started = CreatedMs(next);
    ASSERT_NE(started, 0);
    delays.push_back(started - ended);
  }
  std::sort(delays.begin(), delays.end());
  printf("kill to the next start: median %.0f ms, max %.0f ms over %zu kills\n", delays[kKills / 2],
         delays.back(), kKills);
  // The tick alone starts a killed server again after half a second on
  // average; the wait does it in a few tens of milliseconds. The median sits
  // between the two, far from both: a busy machine would have to slow most
  // relaunches twentyfold to fail it, and the tick alone passes it only by
  // bringing six kills in ten back within 300 ms, a few times in a hundred.
  EXPECT_LT(delays[kKills / 2], 300) << "median kill-to-start delay";
  EXPECT_GE(delays.front(), 0);

  Sleep(2500);
  EXPECT_EQ(g.ServerPids().size(), kKills + 1) << "a kill was relaunched more than once";
  EXPECT_TRUE(gt::Alive(g.ServerPids().back()));
}

TEST(GuardianEndWait, SwitchedOffServerThatEndsIsNotRelaunched) {
  wt::GuardedServer g("end wait off", {});
  const std::string ini = g.Dir() + kSettingsFileName;
  ASSERT_TRUE(g.Install());
  ASSERT_NE(g.WaitForLaunch(1, 60000), 0u);

  // Ended by the guardian's own switch-off, and killed right after the edit,
  // before a tick has read it: the early tick reads the file as well.
  for (bool killedAtOnce : {false, true, false, true}) {
    SCOPED_TRACE(killedAtOnce ? "killed right after the edit" : "terminated by the guardian");
    PastItsFirstSecond();
    const size_t launches = g.ServerPids().size();
    wt::Watched server(g.ServerPids().back());
    gt::SetKey(ini, kKeyStartServer, "0");
    if (killedAtOnce) gt::Kill(g.ServerPids().back());
    ASSERT_TRUE(server.WaitEnd(5000)) << "not terminated";
    Sleep(2500);
    EXPECT_EQ(g.ServerPids().size(), launches) << "launched while switched off";

    gt::SetKey(ini, kKeyStartServer, "1");
    ASSERT_NE(g.WaitForLaunch(launches + 1, 5000), 0u) << "not started after switching on";
  }
}

// A stop while the guardian waits on a running server, and a stop right
// after the server's end, while the tick it brought forward may be running.
TEST(GuardianEndWait, StopsDuringTheWaitEndTheServicePromptly) {
  wt::GuardedServer g("end wait stop", {});
  ASSERT_TRUE(g.Install());
  ASSERT_NE(g.WaitForLaunch(1, 60000), 0u);

  std::vector<DWORD> stopMs;
  for (int i = 0; i < 8; ++i) {
    const bool afterAKill = i % 2 == 1;
    SCOPED_TRACE(testing::Message() << "stop " << i << (afterAKill ? " right after a kill" : " while waiting"));
    const size_t launches = g.ServerPids().size();
    PastItsFirstSecond();
    const DWORD guardian = gt::GuardianPid();
    ASSERT_NE(guardian, 0u);
    const zn::KernelHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, guardian));
    ASSERT_TRUE(process);
    if (afterAKill) gt::Kill(g.ServerPids().back());
    const DWORD t0 = GetTickCount();
    ASSERT_TRUE(gt::StopGuardian()) << "stop refused, error " << GetLastError() << ", state " << gt::ServiceState();
    const bool stopped = wt::WaitFor([] { return gt::ServiceState() == SERVICE_STOPPED; }, 5000);
    stopMs.push_back(GetTickCount() - t0);
    const bool ended = WaitForSingleObject(process.get(), 5000) == WAIT_OBJECT_0;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process.get(), &code);
    ASSERT_TRUE(stopped) << "state " << gt::ServiceState() << " after 5 s";
    EXPECT_EQ(wt::ServiceExitCode(zn::kServiceName), static_cast<DWORD>(NO_ERROR));
    ASSERT_TRUE(ended) << "the guardian process stays";
    EXPECT_EQ(code, 0u) << "the guardian process did not end cleanly";
    EXPECT_LE(g.ServerPids().size(), launches + 1);
    if (!afterAKill) {
      EXPECT_TRUE(gt::Alive(g.ServerPids().back())) << "a stop leaves the server running";
    }

    // The next run launches its own server; the last one goes first.
    gt::Kill(g.ServerPids().back());
    const size_t before = g.ServerPids().size();
    ASSERT_TRUE(gt::StartGuardian()) << "start refused, error " << GetLastError();
    ASSERT_TRUE(wt::WaitFor([] { return gt::ServiceState() == SERVICE_RUNNING; }, 60000));
    ASSERT_NE(g.WaitForLaunch(before + 1, 10000), 0u);
  }
  std::sort(stopMs.begin(), stopMs.end());
  printf("%zu stops: median %lu ms, slowest %lu ms\n", stopMs.size(), stopMs[stopMs.size() / 2], stopMs.back());
}

}  // namespace

// Benchmark: what alerts cost the guardian. The relaunch delay after a kill
// with alerts off, then with alerts on and the address answering only after
// 20 s (goal: unchanged), and the time from a kill to the alert's arrival
// when no merge holds it back (goal: at most 1 s). Prints figures; asserts
// nothing. Not run by ctest:
//   tests/wine/run-in-wine.sh build/win64/bin/win_alerts_bench.exe [kills]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "guardian/ServiceIdentity.h"
#include "support/AlertStub.h"
#include "support/ServiceTest.h"
#include "support/WinTest.h"

namespace {

// Kills the server and waits for the next; the milliseconds between, or -1.
long KillAndRelaunch(const std::string& dir, DWORD& killedAt) {
  const std::vector<gt::Launch> l = gt::Launches(dir);
  if (l.empty() || !gt::Kill(l.back().pid)) return -1;
  killedAt = GetTickCount();
  if (gt::WaitForLaunches(dir, l.size() + 1, 5000).size() <= l.size()) return -1;
  return static_cast<long>(GetTickCount() - killedAt);
}

void Print(const char* what, std::vector<long> ms) {
  if (ms.empty()) {
    printf("%-48s no samples\n", what);
    return;
  }
  std::sort(ms.begin(), ms.end());
  printf("%-48s n=%-3zu median=%4ld ms  max=%4ld ms\n", what, ms.size(), ms[ms.size() / 2], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  const int kills = argc > 1 ? atoi(argv[1]) : 10;
  wt::HttpStub slow;
  slow.Answer({200, "{\"errcode\":0}", 20000});
  wt::HttpStub quick;
  const gt::GuardianFolder folder("alerts bench");
  const std::string ini = folder.dir + zn::kSettingsFileName;
  if (!wt::InstallAlerted(folder, "", "")) {
    fprintf(stderr, "the guardian did not start\n");
    return 1;
  }
  DWORD killed = 0;
  std::vector<long> off, on, arrival;
  for (int i = 0; i < kills; ++i, Sleep(1500))
    if (long ms = KillAndRelaunch(folder.dir, killed); ms >= 0) off.push_back(ms);

  wt::SetAlertKeys(ini, slow.Url(), "企业微信");
  Sleep(1500);
  for (int i = 0; i < kills; ++i, Sleep(1500))
    if (long ms = KillAndRelaunch(folder.dir, killed); ms >= 0) on.push_back(ms);
  fprintf(stderr, "slow address: %zu requests\n", slow.Requests().size());

  // A guardian started afresh has sent nothing in the last minute, so its
  // first alert is not held.
  wt::SetAlertKeys(ini, quick.Url(), "企业微信");
  for (int i = 0; i < std::min(kills, 5); ++i) {
    const DWORD guardian = gt::GuardianPid();
    gt::StopGuardian();
    wt::WaitFor([&] { return !gt::Alive(guardian); }, 15000);
    wt::WaitForServiceState(zn::kServiceName, SERVICE_STOPPED, 5000);
    gt::StartGuardian();
    Sleep(2500);
    const size_t before = quick.Requests().size();
    if (KillAndRelaunch(folder.dir, killed) < 0) continue;
    const std::vector<wt::HttpStub::Request> r = quick.WaitForRequests(before + 1, 10000);
    if (r.size() > before) arrival.push_back(static_cast<long>(r[before].at - killed));
  }

  printf("alerts (%d kills each)\n", kills);
  Print("relaunch after a kill, alerts off", off);
  Print("relaunch after a kill, alerts on, address slow", on);
  Print("kill to the alert's arrival, nothing held", arrival);
  return 0;
}

// Benchmark: the status endpoint and /Status. One guardian with its endpoint
// on: the answer time of /metrics over 1,000 scrapes with the guardian's
// handles and private memory before and after, and its idle cost while
// scraped once a second; the answer times of the host page (/) and of the
// discovery list (/sd), each gathered afresh and within the second a
// gathering serves again, and the idle cost while a browser's page
// refreshes itself every 5 s (its script fetches / that often), and the
// relaunch delay after a kill without and with slow clients and a flood at
// the endpoint; then 30 guardians side by side, the time one /Status over
// all of them takes, and / and /sd of the first of them. Asserts nothing; run by scripts/bench.sh.
//   win_status_bench.exe [instances] [quick]
// Progress goes to stderr, the table (Markdown) to stdout.
#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/Timing.h"
#include "settings/SettingsKeys.h"
#include "support/EndpointAttack.h"
#include "support/GuardedServer.h"
#include "support/HttpClient.h"
#include "support/ProcessFigures.h"
#include "support/ServiceTest.h"
#include "support/WinTest.h"

using namespace zn;
using namespace bench;

namespace {

struct Row {
  std::string what, value, goal;
};

// One /Status as a shell runs it, output discarded; its wall time in ms.
double TimeStatus(int& exitCode) {
  // Built piece by piece: the one-expression form trips a false -Wrestrict in this compiler.
  std::string line = "\"";
  line += wt::BinFolder();
  line += "Zenthrop.com\" /Status";
  const LONGLONG t0 = Now();
  exitCode = static_cast<int>(wt::Run(line, 60000));
  return Ms(Now() - t0);
}

// The server killed `kills` times, past its first second each time: from its
// end to the next server's creation, in ms.
std::vector<double> RelaunchDelays(const wt::GuardedServer& g, int kills) {
  std::vector<double> ms;
  for (int i = 0; i < kills; ++i) {
    Sleep(1100 + static_cast<DWORD>(rand() % 500));
    const std::vector<DWORD> pids = g.ServerPids();
    if (pids.empty()) break;
    HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pids.back());
    if (!h) break;
    TerminateProcess(h, 1);
    WaitForSingleObject(h, 5000);
    const LONGLONG killed = EndedAt(h);
    CloseHandle(h);
    const DWORD next = g.WaitForLaunch(pids.size() + 1, 10000);
    if (!next) break;
    if (const LONGLONG started = CreatedAt(next)) ms.push_back(Ms(started - killed));
  }
  return ms;
}

std::string Spread(const std::vector<double>& ms) {
  const Stats s = Summarise(ms);
  return Format("%.1f / %.1f / %.1f ms (%zu kills)", s.median, s.p90, s.max, s.n);
}

// n GETs of a path, gapMs apart; the times, connect to close.
Stats TimeGets(uint16_t port, const char* path, int n, DWORD gapMs, int& failed) {
  std::vector<double> ms;
  for (int i = 0; i < n; ++i) {
    if (gapMs) Sleep(gapMs);
    const LONGLONG t0 = Now();
    const std::string r = wt::Get(port, path);
    ms.push_back(Ms(Now() - t0));
    failed += wt::StatusOf(r) != 200;
  }
  return Summarise(ms);
}

// The guardian's processor time while path is asked every gapMs, as a share
// of a core.
std::string IdleCost(DWORD guardian, uint16_t port, const char* path, DWORD gapMs, DWORD idleMs) {
  Progress("idle for %lu s, %s asked every %lu ms", idleMs / 1000, path, gapMs);
  wt::ProcessFigures a{}, b{};
  wt::MeasureProcess(guardian, a);
  const LONGLONG t0 = Now();
  while (Ms(Now() - t0) < idleMs) {
    wt::Get(port, path);
    Sleep(gapMs);
  }
  wt::MeasureProcess(guardian, b);
  const double cpu = Ms(static_cast<LONGLONG>(b.cpu100ns - a.cpu100ns));
  const double wall = Ms(Now() - t0);
  return Format("%.3f %% of a core (%.0f ms CPU in %.0f s)", 100.0 * cpu / wall, cpu, wall / 1000);
}

// The host's resources of the endpoint on port, each gathered afresh (the
// requests further apart than a gathering serves) and served again.
void HostRows(std::vector<Row>& rows, uint16_t port, int copies, int fresh) {
  for (const char* path : {"/", "/sd"}) {
    int failed = 0;
    Progress("%s with %d copies", path, copies);
    const Stats f = TimeGets(port, path, fresh, 1100, failed);
    const Stats again = TimeGets(port, path, 50, 0, failed);
    rows.push_back({Format("%s answer time, %d cop%s: gathered / served again, median / max", path, copies,
                           copies == 1 ? "y" : "ies"),
                    Format("%.1f / %.1f ms; %.2f / %.2f ms (%zu + %zu requests, %d failed)", f.median, f.max,
                           again.median, again.max, f.n, again.n, failed),
                    std::string(path) == "/" ? "<= 600 ms gathered" : "<= 500 ms gathered"});
  }
}

}  // namespace

int main(int argc, char** argv) {
  int instances = 30;
  int scrapes = 1000;
  DWORD idleMs = 60000;
  int fresh = 10;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "quick")) {
      scrapes = 200;
      idleMs = 15000;
      fresh = 4;
    } else {
      instances = std::atoi(argv[i]);
    }
  }
  std::vector<Row> rows;

  {
    const uint16_t port = wt::FreeTcpPort();
    wt::GuardedServer one("状态基准", {std::string(kKeyStatusPort) + "=" + std::to_string(port)});
    if (!one.Install() || !one.WaitForLaunch(1, 15000)) {
      Progress("the guardian did not start");
      return 1;
    }
    const DWORD guardian = wt::ServiceProcessId("ZNTP");
    wt::WaitFor([&] { return wt::StatusOf(wt::Get(port, "/health")) == 200; }, 10000);
    Sleep(2000);
    for (int i = 0; i < 20; ++i) wt::Get(port, "/metrics");  // warm
    wt::ProcessFigures before{}, after{};
    wt::MeasureProcess(guardian, before);
    std::vector<double> ms;
    int failed = 0;
    Progress("%d scrapes of /metrics", scrapes);
    for (int i = 0; i < scrapes; ++i) {
      const LONGLONG t0 = Now();
      const std::string r = wt::Get(port, "/metrics");
      ms.push_back(Ms(Now() - t0));
      failed += wt::StatusOf(r) != 200;
    }
    Sleep(1000);
    wt::MeasureProcess(guardian, after);
    const Stats s = Summarise(ms);
    rows.push_back({"/metrics answer time (connect to close), median / p90 / max",
                    Format("%.2f / %.2f / %.2f ms (%zu scrapes, %d failed)", s.median, s.p90, s.max, s.n, failed),
                    "p50 <= 5 ms"});
    rows.push_back({"guardian's handles before / after the scrapes", Format("%lu / %lu", before.handles, after.handles),
                    "flat"});
    rows.push_back({"guardian's private bytes before / after the scrapes",
                    Format("%zu / %zu KiB", before.privateBytes / 1024, after.privateBytes / 1024), "flat"});

    // Idle, as Prometheus sees it: one scrape a second.
    rows.push_back({"guardian's idle cost, endpoint on, scraped every second",
                    IdleCost(guardian, port, "/metrics", 1000, idleMs), "<= 0.2 %"});
    HostRows(rows, port, 1, fresh);
    // A browser left open on the page: its script fetches / every 5 s.
    rows.push_back({"guardian's idle cost, a browser's page refreshing every 5 s",
                    IdleCost(guardian, port, "/", 5000, idleMs), "while a page is open only"});

    // The relaunch delay, one run: the endpoint left alone, then under ten
    // slow clients and a flood.
    const int kills = scrapes >= 1000 ? 20 : 8;
    Progress("relaunch delay: %d kills without an attack on the endpoint, %d with", kills, kills);
    const std::vector<double> calm = RelaunchDelays(one, kills);
    std::vector<double> attacked;
    // A probe between a kill and the relaunch is rightly told 503 "server
    // not running": answered all the same. Only "busy" or nothing is not.
    int probesAnswered = 0, probesBusy = 0, probes = 0;
    {
      wt::EndpointAttack attack(port);
      Sleep(1500);
      std::thread prober([&] {
        for (; probes < 3 * kills; ++probes, Sleep(1000)) {
          const std::string r = wt::Get(port, "/health");
          const bool busy = wt::StatusOf(r) == 503 && wt::BodyOf(r) == "busy\n";
          probesBusy += busy;
          probesAnswered += !busy && (wt::StatusOf(r) == 200 || wt::StatusOf(r) == 503);
        }
      });
      attacked = RelaunchDelays(one, kills);
      prober.join();
      Progress("attack: %ld connections, %ld slow ones dropped", attack.Connections(), attack.Drops());
    }
    rows.push_back({"relaunch delay after a kill, endpoint left alone, median / p90 / max", Spread(calm), "the reference"});
    rows.push_back({"relaunch delay after a kill, 10 slow clients and a flood at the endpoint, median / p90 / max",
                    Spread(attacked) + Format(", /health probes answered %d of %d (%d busy)", probesAnswered,
                                              probes, probesBusy),
                    "as the reference"});
  }

  {
    Progress("%d guardians side by side", instances);
    std::vector<std::unique_ptr<wt::GuardedServer>> copies;
    int running = 0;
    // The first copy's endpoint serves the page and the list of all of them.
    const uint16_t port = wt::FreeTcpPort();
    for (int n = 1; n <= instances; ++n) {
      std::vector<std::string> keys;
      if (n == 1) keys.push_back(std::string(kKeyStatusPort) + "=" + std::to_string(port));
      copies.push_back(std::make_unique<wt::GuardedServer>("状态规模_" + std::to_string(n), keys));
      if (copies.back()->Install()) ++running;
    }
    for (auto& c : copies) c->WaitForLaunch(1, 20000);
    Sleep(2000);
    std::vector<double> ms;
    int code = -1;
    for (int i = 0; i < 5; ++i) ms.push_back(TimeStatus(code));
    const Stats s = Summarise(ms);
    rows.push_back({Format("/Status over %d guardians (%d running), median / max of 5", instances, running),
                    Format("%.0f / %.0f ms, exit code %d", s.median, s.max, code), "<= 2 s"});
    wt::WaitFor([&] { return wt::StatusOf(wt::Get(port, "/health")) == 200; }, 10000);
    HostRows(rows, port, instances, fresh);
  }

  std::printf("| figure | this run | goal |\n|---|---|---|\n");
  for (const Row& r : rows) std::printf("| %s | %s | %s |\n", r.what.c_str(), r.value.c_str(), r.goal.c_str());
  return 0;
}

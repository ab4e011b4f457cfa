// Benchmark: what the update's journal and its link-refusing copies add to
// the time from a newer build found to the server ended for it, nobody on:
// the set-aside of the engine's files, then the server's end. In the same
// run, rounds alternate between the update's jobs as they are (the
// set-aside folder checked, the journal written new, flushed and renamed
// over at its start, every file copied through handles that refuse links)
// and the former set-aside by path (earlier copies deleted, CopyFile over
// each), over the same files of a real install's sizes, ending a stand-in
// server each round. Asserts nothing; run by scripts/bench.sh --update.
//   win_update_setaside_bench.exe [rounds, default 20]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/Timing.h"
#include "process/ProcessApi_win.h"
#include "support/GuardedServer.h"
#include "support/GuardianTest.h"
#include "support/WinTest.h"
#include "upkeep/UpdateJobs_win.h"
#include "upkeep/UpdateJournal.h"

using namespace zn;
using namespace bench;

namespace {

// The engine's files at about a real install's sizes, in KB.
const std::pair<const char*, int> kFiles[] = {
    {"hlds.exe", 100},      {"swds.dll", 2600},        {"steam_api.dll", 200},
    {"steamclient.dll", 9000}, {"tier0.dll", 300},     {"vstdlib.dll", 200},
    {"filesystem_stdio.dll", 300}, {"cstrike\\dlls\\mp.dll", 2200}, {"cstrike\\dlls\\metamod.dll", 500},
};

void MakeFile(const std::string& path, int kb) {
  const std::string block(1024, 'x');
  std::string all;
  for (int i = 0; i < kb; ++i) all += block;
  wt::WriteFile(path, all);
}

DWORD StartServer(const std::string& dir, HANDLE& process, uint16_t& port) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // The stand-in from the build's folder: the server folder's hlds.exe is
  // one of the files set aside, of a real one's size.
  port = wt::FreeUdpPort();
  std::string cmd = "\"" + wt::BinFolder() + "HLDS.EXE\" -game cstrike -port " + std::to_string(port);
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi)) return 0;
  CloseHandle(pi.hThread);
  process = pi.hProcess;
  return pi.dwProcessId;
}

void EndServer(HANDLE process) {
  TerminateProcess(process, 0);
  WaitForSingleObject(process, 10000);
  CloseHandle(process);
}

// The set-aside before the journal: by path, CopyFile over each.
void FormerSetAside(const std::string& dir) {
  const std::string aside = dir + kSetAsideFolder;
  for (const auto& [name, kb] : kFiles) DeleteFileA((aside + name).c_str());
  CreateDirectoryA(aside.c_str(), nullptr);
  CreateDirectoryA((aside + "cstrike").c_str(), nullptr);
  CreateDirectoryA((aside + "cstrike\\dlls").c_str(), nullptr);
  for (const auto& [name, kb] : kFiles) CopyFileA((dir + name).c_str(), (aside + name).c_str(), FALSE);
}

void Report(const char* what, const std::vector<double>& ms) {
  const Stats s = Summarise(ms);
  printf("| %-44s | %3zu | %8.1f | %8.1f | %8.1f |\n", what, s.n, s.median, s.p90, s.max);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? atoi(argv[1]) : 20;
  const std::string dir = wt::MakeFolder("update_setaside_bench");
  CreateDirectoryA((dir + "cstrike").c_str(), nullptr);
  CreateDirectoryA((dir + "cstrike\\dlls").c_str(), nullptr);
  CreateDirectoryA((dir + "steamapps").c_str(), nullptr);
  for (const auto& [name, kb] : kFiles) MakeFile(dir + name, kb);
  wt::WriteFile(dir + kAppManifest, "\"AppState\"\n{\n\t\"buildid\"\t\t\"100\"\n}\n");

  WinUpdateJobs jobs(WinProcessApi::Instance());
  const ClientTask task{.program = {}, .serverFolder = dir, .game = "cstrike", .branch = {}, .validate = false};
  std::vector<double> with, without;
  for (int i = 0; i < rounds * 2; ++i) {
    HANDLE server = nullptr;
    uint16_t port = 0;
    // Running and answering: its files are open, as a real server's are.
    if (!StartServer(dir, server, port) || !wt::Answers(port, 60000)) {
      fprintf(stderr, "the stand-in server did not start\n");
      return 1;
    }
    const bool journal = i % 2 == 0;
    const LONGLONG found = Now();
    if (journal) {
      jobs.Start({.kind = UpdateJob::SetAside, .task = task, .installed = 100, .wanted = 101});
      std::optional<UpdateJobDone> done;
      // Looked at every millisecond, so the figure is the job's own time; the
      // bound only ends a hang.
      for (const ULONGLONG t0 = GetTickCount64(); !(done = jobs.Done()) && GetTickCount64() - t0 < 60000;) Sleep(1);
      if (!done) {
        fprintf(stderr, "the set-aside did not end\n");
        return 1;
      }
      if (done->error) fprintf(stderr, "set-aside failed: %u %s\n", done->error, done->refused.c_str());
    } else {
      FormerSetAside(dir);
    }
    EndServer(server);
    (journal ? with : without).push_back(Ms(Now() - found));
    if (journal) {
      // The update is over: its journal goes, so the next round may set aside.
      jobs.Start({.kind = UpdateJob::Clear, .task = task});
      wt::WaitFor([&] { return jobs.Done().has_value(); }, 60000);
    }
    fprintf(stderr, ".");
  }
  fprintf(stderr, "\n");
  printf("From a newer build found to the server ended (ms), %d rounds each, alternating:\n\n", rounds);
  printf("| %-44s | %3s | %8s | %8s | %8s |\n", "set-aside", "n", "median", "p90", "max");
  printf("|%s|-----|----------|----------|----------|\n", std::string(46, '-').c_str());
  Report("journal, protected folder, copies by handle", with);
  Report("former: by path, CopyFile", without);
  return 0;
}

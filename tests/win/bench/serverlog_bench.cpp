// Benchmark: what the server log costs the guardian. The watch's look per
// tick with its keys absent and with 服务器日志=1 (one look at the log's
// size, a rotation when due) while the stand-in writes 1,000 lines a second,
// in one run; the last lines' read at an end; and the relaunch delay after a
// kill with the log off and on (goal: unchanged); and the tick a deletion
// pass is due at, over a folder of expired logs, against the same pass made
// on the tick, and that pass by the folders' handles against the same pass by
// paths, as it once was made. Prints figures; asserts nothing. Not run by ctest:
//   tests/wine/run-in-wine.sh build/win64/bin/win_serverlog_bench.exe [ticks] [kills] [expired]
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/Timing.h"
#include "serverlog/LogFiles_win.h"
#include "serverlog/LogRotation.h"
#include "serverlog/ServerLog.h"
#include "support/GuardianTest.h"
#include "support/WinTest.h"

namespace {

double Us(const LARGE_INTEGER& a, const LARGE_INTEGER& b) {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  return 1e6 * static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(freq.QuadPart);
}

void Print(const char* what, const std::vector<double>& v, const char* unit) {
  const bench::Stats s = bench::Summarise(v);
  if (s.n == 0) {
    printf("%-44s no samples\n", what);
    return;
  }
  printf("%-44s n=%-5zu median=%8.1f %s  p90=%8.1f %s  max=%8.1f %s\n", what, s.n, s.median, unit, s.p90, unit, s.max,
         unit);
}

// The watch's look, ticks times, a millisecond apart (a real tick waits a
// second; the writer keeps the log growing meanwhile).
std::vector<double> Looks(zn::ServerLog& log, const zn::sServerCFG& settings, int ticks) {
  std::vector<double> us;
  zn::WatchedServer server;
  server.running = true;
  for (int i = 0; i < ticks; ++i) {
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    log.Observe(server, settings);
    while (log.Notice()) {
    }
    QueryPerformanceCounter(&b);
    us.push_back(Us(a, b));
    Sleep(1);
  }
  return us;
}

double KillAndRelaunch(const std::string& dir) {
  const std::vector<gt::Launch> l = gt::Launches(dir);
  if (l.empty() || !gt::Kill(l.back().pid)) return -1;
  const DWORD killedAt = GetTickCount();
  if (gt::WaitForLaunches(dir, l.size() + 1, 5000).size() <= l.size()) return -1;
  return static_cast<double>(GetTickCount() - killedAt);
}

// A server folder whose ZNTP日志 holds `count` rotated logs a month old.
std::string Expired(const char* name, int count) {
  const std::string dir = wt::MakeFolder(name);
  const std::string pieces = dir + zn::kRotatedFolderName + "\\";
  CreateDirectoryA(pieces.c_str(), nullptr);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
  t.QuadPart -= 30ULL * 86400ULL * 10000000ULL;
  const FILETIME then{t.LowPart, t.HighPart};
  for (int i = 0; i < count; ++i) {
    const zn::LogTime at{2026, 1, 1 + i / 86400, i / 3600 % 24, i / 60 % 60, i % 60};
    const HANDLE h = CreateFileA((pieces + zn::RotatedName(at)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    SetFileTime(h, nullptr, nullptr, &then);
    CloseHandle(h);
  }
  return dir;
}

// The pass as it was made by paths: listed by FindFirstFile, each file
// deleted by its path, a folder's link looked for once.
struct PathFiles final : zn::ISweepFiles {
  bool Hold(const std::string&, const std::string& folder) override {
    const DWORD a = GetFileAttributesA(folder.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_REPARSE_POINT);
  }
  std::vector<zn::FolderEntry> List(const std::string& folder) override {
    std::vector<zn::FolderEntry> out;
    WIN32_FIND_DATAA d;
    const HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &d);
    if (find == INVALID_HANDLE_VALUE) return out;
    do {
      const ULARGE_INTEGER t{{d.ftLastWriteTime.dwLowDateTime, d.ftLastWriteTime.dwHighDateTime}};
      const bool link = d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
      out.push_back({d.cFileName, link || (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY),
                     static_cast<int64_t>((t.QuadPart - 116444736000000000ULL) / 10000000ULL), link});
    } while (FindNextFileA(find, &d));
    FindClose(find);
    return out;
  }
  bool Delete(const std::string& path) override {
    const DWORD a = GetFileAttributesA(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) return false;
    return DeleteFileA(path.c_str()) != 0;
  }
};

int Left(const std::string& dir) {
  int n = 0;
  WIN32_FIND_DATAA d;
  const HANDLE find = FindFirstFileA((dir + zn::kRotatedFolderName + "\\qconsole-*").c_str(), &d);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do ++n;
  while (FindNextFileA(find, &d));
  FindClose(find);
  return n;
}

// The tick a pass is due at, and how long the pass takes on its own thread;
// against the same pass made on the tick, as it once was.
void DueTick(int expired) {
  zn::sServerCFG settings;
  settings.ServerParams = zn::kDefaultServerParams;
  settings.ServerLog.Enabled = true;
  zn::WatchedServer server;
  server.running = true;
  zn::WinLogFiles files;
  // By paths and by handles in turns, so both see the same machine.
  PathFiles byPath;
  for (int round = 0; round < 2; ++round) {
    for (zn::ISweepFiles* way : {static_cast<zn::ISweepFiles*>(&byPath), static_cast<zn::ISweepFiles*>(&files)}) {
      settings.ServerPath = Expired("serverlog bench pass on the tick", expired);
      zn::SweepPlan plan{{{settings.ServerPath + zn::kRotatedFolderName, zn::LogOwner::Rotated, 7}}, "", 0,
                         files.Seconds(), settings.ServerPath};
      const std::atomic<bool> ending{false};
      LARGE_INTEGER a, b;
      QueryPerformanceCounter(&a);
      zn::RunSweep(plan, *way, ending);
      QueryPerformanceCounter(&b);
      printf("%-44s %.1f ms (%d left)\n", way == &files ? "pass on the tick, by handles" : "pass on the tick, by paths (before)",
             Us(a, b) / 1000, Left(settings.ServerPath));
    }
  }
  settings.ServerPath = Expired("serverlog bench pass on its thread", expired);
  zn::ServerLog log(files);
  log.Observe(server, settings);  // the body's look: no pass
  LARGE_INTEGER a, b, c;
  QueryPerformanceCounter(&a);
  log.Observe(server, settings);  // the first tick: the pass is due
  while (log.Notice()) {
  }
  QueryPerformanceCounter(&b);
  while (Left(settings.ServerPath) > 0) Sleep(10);
  QueryPerformanceCounter(&c);
  printf("%-44s %.1f ms\n", "tick the pass is due at (after)", Us(a, b) / 1000);
  printf("%-44s %.1f ms\n", "the pass on its own thread, through", Us(a, c) / 1000);
}

}  // namespace

int main(int argc, char** argv) {
  const int ticks = argc > 1 ? atoi(argv[1]) : 3000;
  const int kills = argc > 2 ? atoi(argv[2]) : 10;
  const int expired = argc > 3 ? atoi(argv[3]) : 20000;
  printf("a deletion pass over %d expired logs:\n", expired);
  DueTick(expired);

  {
    const std::string dir = wt::MakeFolder("serverlog bench looks");
    wt::InstallProgram(dir);
    wt::WriteFile(dir + "CONDEBUG.TXT", "1000 0 120");
    wt::Process server = wt::Start("\"" + dir + "HLDS.EXE\" -condebug", dir);
    Sleep(1000);
    zn::WinLogFiles files;
    zn::ServerLog log(files);
    zn::sServerCFG off;
    off.ServerPath = dir;
    off.ServerParams = zn::kDefaultServerParams;
    zn::sServerCFG on = off;
    on.ServerLog.Enabled = true;
    on.ServerLog.SizeMB = 1;
    // Off and on in turns, so both see the same machine.
    std::vector<double> offUs, onUs;
    for (int round = 0; round < 4; ++round) {
      for (double us : Looks(log, off, ticks / 4)) offUs.push_back(us);
      for (double us : Looks(log, on, ticks / 4)) onUs.push_back(us);
    }
    Print("watch per tick, keys absent", offUs, "us");
    Print("watch per tick, 服务器日志=1 (1 MB, writing)", onUs, "us");
    std::vector<double> tail;
    for (int i = 0; i < 200; ++i) {
      zn::Outcome end{.kind = zn::Outcome::Relaunching};
      LARGE_INTEGER a, b;
      QueryPerformanceCounter(&a);
      log.Amend(end);
      QueryPerformanceCounter(&b);
      tail.push_back(Us(a, b));
    }
    Print("last lines read at an end", tail, "us");
    server.Kill();
    server.Wait(5000);
  }

  const gt::GuardianFolder folder("serverlog bench");
  const std::string ini = folder.dir + zn::kSettingsFileName;
  if (!gt::InstallGuardian(folder.exe) || gt::WaitForLaunches(folder.dir, 1, 10000).size() != 1) {
    fprintf(stderr, "the guardian did not start\n");
    return 1;
  }
  Sleep(1500);
  std::vector<double> offMs, onMs;
  for (int i = 0; i < kills; ++i, Sleep(1500))
    if (double ms = KillAndRelaunch(folder.dir); ms >= 0) offMs.push_back(ms);
  gt::SetKey(ini, zn::kKeyServerLog, "1");
  wt::WriteFile(folder.dir + "CONDEBUG.TXT", "1000 0 120");
  Sleep(1500);
  KillAndRelaunch(folder.dir);  // the next server writes its log
  Sleep(1500);
  for (int i = 0; i < kills; ++i, Sleep(1500))
    if (double ms = KillAndRelaunch(folder.dir); ms >= 0) onMs.push_back(ms);
  Print("relaunch after a kill, log off", offMs, "ms");
  Print("relaunch after a kill, 服务器日志=1, writing", onMs, "ms");
  return 0;
}

// Benchmark: the guardian under Wine with the stand-in server, one table of
// figures for this machine and this run. Asserts nothing; run by
// scripts/bench.sh, not by ctest.
//   win_guardian_bench.exe [soak relaunches, default 1000] [quick] [relaunch]
//                          [delays=FILE]
// "relaunch" runs only the phases about relaunching: the delay after a kill
// and the quick-exit rate. delays=FILE receives the delay of every kill in
// ms, one a line, for the plot. Progress goes to stderr, the table
// (Markdown) to stdout.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/Relaunch.h"
#include "bench/Soak.h"
#include "bench/Timing.h"
#include "record/EventLog_win.h"
#include "guardian/Guardian.h"
#include "hang/HangCheck.h"
#include "query/UdpQuery_win.h"
#include "process/ProcessApi_win.h"
#include "settings/FileChanges_win.h"
#include "settings/Profile_win.h"
#include "settings/ServerCFG.h"
#include "settings/SettingsReread.h"
#include "support/GuardianTest.h"
#include "support/ProcessFigures.h"
#include "support/WinTest.h"
#include "window/Layout.h"

using namespace zn;

namespace {

using namespace bench;

// The counts; "quick" (a second argument) shrinks them to try the program out.
int kKills = 30;
int kEdits = 10;
int kTicks = 2000;
int kWindowStarts = 10;
DWORD kIdleMs = 60000;
size_t kQuickExits = 30;
// What the early tick is to reach on this kind of machine.
constexpr double kGoalMedianMs = 50, kGoalMaxMs = 150;

// Microseconds between two Qpc() readings. The counter's frequency is fixed while the system runs,
// so one query serves all calls. Multiplying by the double 1e6 before dividing keeps the fraction:
// at 10,000,000 counts a second, a difference of 25,000 gives 2500 μs.
double QpcMicros(LONGLONG from, LONGLONG to) {
  static const LONGLONG freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  return (to - from) * 1e6 / freq;
}

// A raw counter reading, meaningful just as a difference passed to QpcMicros. Now() is the clock
// for comparing with process creation and end times; the two must not be mixed in one subtraction.
LONGLONG Qpc() {
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return c.QuadPart;
}

// A random pause, so kills and edits fall on every phase of the tick.
void RandomPause() { Sleep(300 + static_cast<DWORD>(rand() % 1000)); }

// Each value takes its own decimals argument, since "%.*f" reads an int before the double. With
// "ms" and 0 the text reads like "median 42 ms, p90 61 ms, max 88 ms".
std::string Spread(const Stats& s, const char* unit, int decimals) {
  return Format("median %.*f %s, p90 %.*f %s, max %.*f %s", decimals, s.median, unit, decimals, s.p90, unit,
                decimals, s.max, unit);
}

// One line of the final table; bound names what limits the figure (machine, design or program) and
// stays empty for a phase that was not measured.
struct Row {
  std::string figure, result, bound;
};
// Filled by Add in the order the phases run and printed by main at the very end, so progress
// output never lands between the rows.
std::vector<Row> table;

// The progress line has to come first: the push_back moves the strings away.
void Add(std::string figure, std::string result, std::string bound) {
  Progress("  %s: %s", figure.c_str(), result.c_str());
  table.push_back({std::move(figure), std::move(result), std::move(bound)});
}

// ---------------------------------------------------------------------------

// The form of a started window process: by class and visibility only, so
// the poll sends nothing to a process that is still starting.
bool FormVisible(DWORD pid) {
  for (HWND w : wt::WindowsOf(pid)) {
    char cls[64] = {};
    // The buffer starts zeroed, so a window that vanishes before the call leaves an empty name,
    // which does not match.
    GetClassNameA(w, cls, sizeof cls);
    if (strcmp(cls, "TfMain") == 0 && IsWindowVisible(w)) return true;
  }
  return false;
}

// Times each start from before the process is created until a poll, about every millisecond, first
// sees the form. A start that shows no form within 30 s (30e6 μs) adds no sample, and the row
// tells how many starts counted.
void WindowOpenTime() {
  Progress("window open time: %d starts", kWindowStarts);
  const std::string dir = wt::MakeFolder("bench window");
  const std::string exe = wt::InstallProgram(dir);
  std::vector<double> ms;
  for (int i = 0; i < kWindowStarts; ++i) {
    const LONGLONG t0 = Qpc();
    wt::Process p = wt::Start("\"" + exe + "\"", dir);
    if (!p.process) break;
    bool shown = false;
    while (!(shown = FormVisible(p.pid)) && QpcMicros(t0, Qpc()) < 30e6) Sleep(1);
    const LONGLONG t1 = Qpc();
    if (shown) ms.push_back(QpcMicros(t0, t1) / 1000.0);
    // Posting does not block on the program's message loop. A process still there after 10 s is
    // killed, so that it does not run beside the next start and slow it.
    for (HWND w : wt::WindowsOf(p.pid)) PostMessageA(w, WM_CLOSE, 0, 0);
    if (p.Wait(10000) == STILL_ACTIVE) p.Kill();
  }
  Add("window open time: process start to the window visible", Spread(Summarise(ms), "ms", 0) +
      Format(" (%zu starts; the first one %.0f ms)", ms.size(), ms.empty() ? 0.0 : ms.front()),
      "machine (Wine's process and window start-up)");
}

// The guardian's tick as the service runs it, minus the service around it:
// the same read of the real settings file (again only when it may have
// changed, or every tick when `everyTick`), the same exit-code query on a
// running server, the same hung-server watch (off, as the file leaves it)
// and the same restart record.
class TickBench final : private HostWithoutService {
 public:
  // Keeps references to file and defaults, so both must outlive the bench object. everyTick picks
  // in Settings() between a full read per call and the change-driven read.
  TickBench(TIniFile& file, const sServerCFG& defaults, bool everyTick)
      : file_(file),
        defaults_(defaults),
        everyTick_(everyTick),
        changes_(file.FileName()),
        live_(file, defaults, changes_, Clock),
        watch_(channel_, Clock),
        guardian_(*this) {
    guardian_.AddWatch(watch_);
    guardian_.AddSink(GuardianEvents());
  }
  void Tick() { guardian_.Tick(); }

 private:
  // Static, so it can be passed as a plain function. The 64-bit count does not wrap after 49.7
  // days as GetTickCount does.
  static uint64_t Clock() { return static_cast<uint64_t>(GetTickCount64()); }
  IProcessApi& Processes() override { return WinProcessApi::Instance(); }
  // With everyTick_ the returned reference is to read_, which the next call overwrites.
  const sServerCFG& Settings() override {
    if (!everyTick_) return live_.Get();
    GuardianRead(read_, file_, defaults_);
    return read_;
  }

  TIniFile& file_;
  const sServerCFG& defaults_;
  const bool everyTick_;
  sServerCFG read_;
  // Members are constructed in the order declared here: live_ takes changes_, and watch_ takes
  // channel_, so each must stay below the one it is given.
  WinFileChanges changes_;
  LiveSettings live_;
  UdpQueryChannel channel_;
  HangCheck watch_;
  TGuardian guardian_;
};

// Runs f the given number of times and returns the duration of each call in microseconds.
// Reserving up front keeps the vector from reallocating between the timed calls.
template <typename F>
std::vector<double> TimeEach(int times, F&& f) {
  std::vector<double> us;
  us.reserve(times);
  for (int i = 0; i < times; ++i) {
    const LONGLONG t0 = Qpc();
    f();
    us.push_back(QpcMicros(t0, Qpc()));
  }
  return us;
}

// Times the parts of a tick alone, then whole ticks in both reading modes, against the same
// settings file and the same live server, so the rows can be compared with each other.
void TickCost() {
  Progress("tick cost: %d ticks", kTicks);
  const std::string dir = wt::MakeFolder("bench tick");
  wt::InstallProgram(dir);
  const std::string ini = WriteInstalledSettings(dir);
  // Started directly and not by a guardian, so that the ticks run in this process are the ones
  // that watch it.
  wt::Process server = wt::Start("\"" + dir + "HLDS.EXE\"", dir);
  if (!server.process || gt::WaitForLaunches(dir, 1, 10000).empty()) {
    Add("tick cost", "not measured: the server did not start", "");
    return;
  }
  TIniFile file(WinProfile::Instance(), ini);
  sServerCFG defaults;
  LoadSettings(defaults, file, dir);

  // The full read (every key) and the exit-code query alone.
  sServerCFG read;
  uint32_t code = 0;
  const std::vector<double> core = TimeEach(kTicks, [&] {
    GuardianRead(read, file, defaults);
    WinProcessApi::Instance().ExitCode(server.process.get(), code);
  });
  // The two signs of a change the tick now asks instead.
  WinFileChanges changes(ini);
  const std::vector<double> signs = TimeEach(kTicks, [&] {
    changes.Noticed();
    changes.Stamp();
  });

  // Lends the server started above to the ticks through the shared ServerProcess. It has to be set
  // before the first Tick() and cleared again before server closes the handle.
  ServerProcess.hProcess = server.process.get();
  TickBench everyTick(file, defaults, true);
  const std::vector<double> reading = TimeEach(kTicks, [&] { everyTick.Tick(); });
  TickBench asTheService(file, defaults, false);
  const std::vector<double> whole = TimeEach(kTicks, [&] { asTheService.Tick(); });
  ServerProcess = {};  // the handle belongs to server, which closes it
  // Exactly one recorded launch and a server still running mean that the ticks neither started nor
  // ended anything. Otherwise the last row is marked "the tick acted", as its times then hold more
  // than idle ticks.
  const bool quiet = gt::Launches(dir).size() == 1 && server.Wait(0) == STILL_ACTIVE;

  Add("tick cost: the full read of the real file (GuardianRead, twelve profile reads) and the exit-code query",
      Spread(Summarise(core), "μs", 0) + Format(" (%d ticks)", kTicks),
      "machine (Wine's profile functions open the file each time)");
  Add("tick cost: the folder's change notice and the file's size and write time",
      Spread(Summarise(signs), "μs", 0) + Format(" (%d ticks)", kTicks), "machine (two calls to the Wine server)");
  Add("tick cost: the whole tick reading the file every tick (as before the change signs)",
      Spread(Summarise(reading), "μs", 0) + Format(" (%d ticks)", kTicks), "machine (twelve profile reads)");
  Add("tick cost: the whole tick as the service runs it (the file unchanged: read every 30 s)",
      Spread(Summarise(whole), "μs", 0) + Format(" (%d ticks%s)", kTicks, quiet ? "" : "; the tick acted"),
      "machine (the two change signs; a full read every 30 s)");
  server.Kill();
  server.Wait(5000);
}

// ---------------------------------------------------------------------------

struct Guarded {
  // dir ends in a path separator: file names are appended to it directly.
  std::string dir, exe, ini;
  DWORD guardian = 0;
};

// Succeeds when the service is installed, the first server launch is recorded within 10 s and the
// guardian's process id is known; the phases that take a Guarded rely on all three.
bool InstallBenchGuardian(Guarded& g) {
  g.dir = wt::MakeFolder("bench");
  g.exe = wt::InstallProgram(g.dir);
  g.ini = g.dir + kSettingsFileName;
  if (!gt::InstallGuardian(g.exe) || gt::WaitForLaunches(g.dir, 1, 10000).empty()) return false;
  g.guardian = gt::GuardianPid();
  return g.guardian != 0;
}

// The process id in the newest launch record, or 0 without one. OpenProcess refuses 0, so the
// callers' check for a null handle covers that case too.
DWORD LastServer(const Guarded& g) {
  auto l = gt::Launches(g.dir);
  return l.empty() ? 0 : l.back().pid;
}

// Must run before the phases that kill or switch the server: it accepts its figures just when the
// folder holds a single launch, which shows that the guardian had nothing to do meanwhile.
void IdleCost(const Guarded& g) {
  Progress("idle cost: %lu s of guarding a running server", kIdleMs / 1000);
  Sleep(2500);  // past the install's own work
  wt::ProcessFigures a, b;
  const LONGLONG t0 = Now();
  const bool ok = wt::MeasureProcess(g.guardian, a);
  Sleep(kIdleMs);
  const bool ok2 = wt::MeasureProcess(g.guardian, b);
  const double wall = Ms(Now() - t0);
  if (!ok || !ok2 || gt::Launches(g.dir).size() != 1) {
    Add("idle cost", "not measured", "");
    return;
  }
  // CPU time is counted in units of 100 ns, like Now(), so Ms converts both. A difference of
  // 600,000 units is 60 ms, which over 60,000 ms of wall time is 0.100 % of one core.
  const double cpu = Ms(static_cast<LONGLONG>(b.cpu100ns - a.cpu100ns));
  Add(Format("idle cost over %lu s: CPU time of the service process", kIdleMs / 1000),
      Format("%.0f ms (%.3f %% of one core)", cpu, 100.0 * cpu / wall),
      "design (one tick a second) times machine (the tick's cost)");
  Add(Format("idle cost: private bytes of the service process, start / end of the %lu s", kIdleMs / 1000),
      Format("%zu KiB / %zu KiB", a.privateBytes / 1024, b.privateBytes / 1024), "the program (no growth)");
  Add(Format("idle cost: handles of the service process, start / end of the %lu s", kIdleMs / 1000),
      Format("%lu / %lu", a.handles, b.handles), "the program (no growth)");
}

const char* Met(bool met) { return met ? "met" : "NOT met"; }

// Takes up to three samples per kill: end to the successor's creation, end to its first
// instruction, and a bare start of a copy in another folder. Pairing them in each round exposes
// the bare start to the same machine load. A step that fails or times out ends the loop, and the
// rows count what was gathered.
void RelaunchDelay(const Guarded& g, const std::string& delaysFile) {
  Progress("relaunch delay: %d kills, each beside a bare start", kKills);
  const std::string bareDir = wt::MakeFolder("bench bare");
  wt::InstallProgram(bareDir);
  std::vector<double> ms, first, bare;
  for (int i = 0; i < kKills; ++i) {
    // Past the server's first second, after which its end no longer waits
    // for the tick; at a random moment, so the kills fall on every phase of
    // the tick.
    Sleep(1100 + static_cast<DWORD>(rand() % 1000));
    // Counted before the kill, so that record number before + 1 is the successor.
    const size_t before = gt::Launches(g.dir).size();
    // Opened while the server lives: the handle keeps the process object, and with it the end
    // time, readable after the process is gone.
    HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, LastServer(g));
    if (!h) break;
    TerminateProcess(h, 1);
    // TerminateProcess merely starts the termination; the end time is valid once the handle is
    // signalled.
    WaitForSingleObject(h, 5000);
    const LONGLONG killed = EndedAt(h);
    CloseHandle(h);
    auto l = gt::WaitForLaunches(g.dir, before + 1, 10000);
    if (l.size() <= before) break;
    // The creation time: the moment the guardian's launch reached the
    // system; the stand-in writes its record some 50 ms later.
    const LONGLONG started = CreatedAt(l.back().pid);
    // A creation time of 0 means it could not be read, so the kill gives no sample here.
    if (started) ms.push_back(Ms(started - killed));
    if (l.back().began) first.push_back(Ms(static_cast<LONGLONG>(l.back().began) - killed));
    const double b = BareStartMs(bareDir);
    if (b >= 0) bare.push_back(b);
  }
  const Stats st = Summarise(ms);
  // The st.n > 0 test makes a run without samples report "NOT met" rather than pass on zeros.
  Add("relaunch delay: server killed (after its first second) to its next start",
      Spread(st, "ms", 0) + Format(" (%zu kills)", ms.size()),
      Format("design: the wait on the server's process plus one launch; goal median ≤ %.0f ms, max ≤ %.0f ms: %s",
             kGoalMedianMs, kGoalMaxMs, Met(st.n > 0 && st.median <= kGoalMedianMs && st.max <= kGoalMaxMs)));
  const Stats firstSt = Summarise(first), bareSt = Summarise(bare);
  Add("relaunch delay: server killed to its successor's first instruction", Spread(firstSt, "ms", 1) +
      Format(" (%zu kills)", first.size()), "the guardian's steps before the creation plus one start");
  Add("bare start: the same creation of a copy of the program to its first instruction, beside each kill",
      Spread(bareSt, "ms", 1) + Format(" (%zu starts)", bare.size()), "machine (Wine's process start)");
  // Medians of 55 ms and 50 ms give "1.10 times"; without a bare start the ratio is printed as
  // 0.00 instead of dividing by zero.
  Add("relaunch against a bare start: ratio of the medians",
      Format("%.2f times", bareSt.median > 0 ? firstSt.median / bareSt.median : 0.0),
      "the guardian's steps before the creation; goal ≤ 1.1");
  if (delaysFile.empty()) return;
  if (FILE* f = fopen(delaysFile.c_str(), "w")) {
    for (double d : ms) fprintf(f, "%.1f\n", d);
    fclose(f);
  }
}

// A server that exits at once ends within its first second every time, so
// each of its ends waits for the regular tick.
void QuickExitRate() {
  Progress("quick-exit relaunch rate: %zu relaunches", kQuickExits);
  const bench::SoakResult r = bench::Soak(kQuickExits, "bench quick exit", nullptr);
  if (!r.error.empty()) {
    Add("quick-exit relaunch rate", "failed: " + r.error, "");
    return;
  }
  // Milliseconds to seconds first: 30 relaunches over 31,500 ms are 30 / 31.5 = 0.952 per second,
  // within the bound of 1.
  const double rate = r.relaunches / (r.ms / 1000.0);
  Add("quick-exit relaunch rate: a server that exits at once",
      Format("%.3f per second (%zu relaunches over %.1f s)", rate, r.relaunches, r.ms / 1000.0),
      Format("design: one launch per tick; at most 1 per second: %s", Met(rate <= 1.0)));
}

// Every round starts with a running server, switches it off by editing the settings file, waits
// for its end, then switches it on and waits for the next launch, which the following round uses.
void SwitchDelay(const Guarded& g) {
  Progress("switch-off delay: %d edits", kEdits);
  std::vector<double> off, on;
  for (int i = 0; i < kEdits; ++i) {
    RandomPause();
    HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, LastServer(g));
    if (!h) break;
    // Read before the edit, so the delay includes writing the file.
    const LONGLONG edited = Now();
    gt::SetKey(g.ini, kKeyStartServer, "0");
    const bool gone = WaitForSingleObject(h, 10000) == WAIT_OBJECT_0;
    if (gone) off.push_back(Ms(EndedAt(h) - edited));
    CloseHandle(h);
    if (!gone) break;

    RandomPause();
    // Counted after the old server has ended and before the switch-on, so one more record can be
    // put down to this edit.
    const size_t before = gt::Launches(g.dir).size();
    const LONGLONG switchedOn = Now();
    gt::SetKey(g.ini, kKeyStartServer, "1");
    auto l = gt::WaitForLaunches(g.dir, before + 1, 10000);
    if (l.size() <= before) break;
    if (LONGLONG started = CreatedAt(l.back().pid)) on.push_back(Ms(started - switchedOn));
  }
  Add("switch-off delay: hand edit \"启动服务器=0\" to the server process gone",
      Spread(Summarise(off), "ms", 0) + Format(" (%zu edits)", off.size()),
      "design: the one-second tick plus the termination");
  Add("switch-on delay: hand edit \"启动服务器=1\" to the next start",
      Spread(Summarise(on), "ms", 0) + Format(" (%zu edits)", on.size()),
      "design: the one-second tick plus one launch");
}

void SoakRows(size_t relaunches) {
  Progress("soak: %zu relaunches of a server that exits at once (about one a second)", relaunches);
  const bench::SoakResult r = bench::Soak(relaunches, "bench soak", stderr);
  if (!r.error.empty()) {
    Add(Format("soak, %zu relaunches", relaunches), "failed: " + r.error, "");
    return;
  }
  // Both counts are made signed before subtracting, so a fall from 120 to 118 prints as -2 instead
  // of wrapping to a huge number.
  Add(Format("soak, %zu relaunches: handles of the service process, before / after", r.relaunches),
      Format("%lu / %lu (%+ld)", r.before.handles, r.after.handles,
             static_cast<long>(r.after.handles) - static_cast<long>(r.before.handles)),
      "the program (no growth)");
  // The change is taken in bytes and then divided, so it can differ from the two rounded figures:
  // 2047 to 2048 bytes prints 1 KiB / 2 KiB (+0 KiB).
  Add(Format("soak, %zu relaunches: private bytes of the service process, before / after", r.relaunches),
      Format("%zu KiB / %zu KiB (%+ld KiB)", r.before.privateBytes / 1024, r.after.privateBytes / 1024,
             (static_cast<long>(r.after.privateBytes) - static_cast<long>(r.before.privateBytes)) / 1024),
      "the program (no growth)");
  Add(Format("soak, %zu relaunches: relaunch rate", r.relaunches),
      Format("%.3f per second over %.0f s", r.relaunches / (r.ms / 1000.0), r.ms / 1000.0),
      "design: one launch per tick");
}

void ExecutableSize() {
  WIN32_FILE_ATTRIBUTE_DATA a{};
  if (!GetFileAttributesExA((wt::BinFolder() + "Zenthrop.exe").c_str(), GetFileExInfoStandard, &a)) return;
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  const ULONGLONG size = (static_cast<ULONGLONG>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
  Add("executable size: Zenthrop.exe", Format("%llu bytes (%.0f KiB), statically linked", size, size / 1024.0),
      "the build");
}

std::string Machine() {
  char cpu[256] = "unknown processor";
  DWORD n = sizeof cpu;
  // n goes in as the buffer's size. If the value does not exist, the text set above stays.
  RegGetValueA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "ProcessorNameString",
               RRF_RT_REG_SZ, nullptr, cpu, &n);
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  using WineVersion = const char*(CDECL*)();
  // Wine's ntdll exports this function and that of Windows does not, so a null pointer here means
  // the run is not under Wine.
  auto version = reinterpret_cast<WineVersion>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")));
  MEMORYSTATUSEX mem{};
  // GlobalMemoryStatusEx fails unless the structure's size is filled in first.
  mem.dwLength = sizeof mem;
  GlobalMemoryStatusEx(&mem);
  return Format("%s, %lu logical processors, %.0f GiB memory, Wine %s", cpu, si.dwNumberOfProcessors,
                mem.ullTotalPhys / 1073741824.0, version ? version() : "(not Wine)");
}

}  // namespace

int main(int argc, char** argv) {
  // The first argument is always taken as the soak count, so the options are looked for from the
  // second on. A count of 0, or text that is no number, leaves the soak out.
  const size_t soak = argc > 1 ? strtoul(argv[1], nullptr, 10) : 1000;
  bool relaunchOnly = false;
  std::string delaysFile;
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], "quick") == 0) {
      kKills = 5;
      kEdits = 3;
      kTicks = 200;
      kWindowStarts = 3;
      kIdleMs = 5000;
      kQuickExits = 5;
    } else if (strcmp(argv[i], "relaunch") == 0) {
      relaunchOnly = true;
    } else if (strncmp(argv[i], "delays=", 7) == 0) {
      delaysFile = argv[i] + 7;
    }
  }
  srand(GetTickCount());
  SYSTEMTIME now;
  // Taken before the phases, so the heading shows when the run began, not when the table was
  // printed.
  GetLocalTime(&now);
  const std::string machine = Machine();
  Progress("benchmark on %s", machine.c_str());

  ExecutableSize();
  if (!relaunchOnly) {
    WindowOpenTime();
    TickCost();
  }

  Guarded g;
  if (InstallBenchGuardian(g)) {
    if (!relaunchOnly) IdleCost(g);
    RelaunchDelay(g, delaysFile);
    if (!relaunchOnly) SwitchDelay(g);
    // The guardian goes first; while it still runs, it would relaunch the servers that KillAll
    // ends.
    gt::UninstallGuardian(g.exe);
    gt::KillAll(g.dir);
  } else {
    Add("guarding", "not measured: the guardian did not start", "");
  }
  QuickExitRate();
  if (soak > 0 && !relaunchOnly) SoakRows(soak);

  printf("Run of %04u-%02u-%02u %02u:%02u on %s.\n\n", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
         machine.c_str());
  printf("| figure | result | bounded by |\n|---|---|---|\n");
  for (const Row& r : table) printf("| %s | %s | %s |\n", r.figure.c_str(), r.result.c_str(), r.bound.c_str());
  return 0;
}

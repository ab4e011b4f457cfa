// Several guarded servers on one host, end to end: one prefix, one service
// control manager, three folders with three copies of the real Zenthrop.exe
// and three stand-in servers on three ports. Each copy is its own service,
// and whatever happens to one (a kill, a switch-off, its removal, its
// folder moved) leaves the others and their servers alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "framework/Handle_win.h"
#include "framework/Paths_win.h"
#include "record/EventRecord.h"
#include "service/Instances.h"
#include "settings/ServerCFG.h"
#include "support/EventLogReader.h"
#include "support/GuardedServer.h"
#include "support/GuardianTest.h"
#include "support/ServiceTest.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The description the Services console shows; "<none>" when it has none.
std::string Description(const std::string& name) {
  zn::ServiceHandle scm(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  zn::ServiceHandle service(OpenServiceA(scm.get(), name.c_str(), SERVICE_QUERY_CONFIG));
  BYTE buffer[8192] = {};
  DWORD needed = 0;
  if (!service || !QueryServiceConfig2A(service.get(), SERVICE_CONFIG_DESCRIPTION, buffer, sizeof buffer, &needed))
    return "<failed>";
  const char* text = reinterpret_cast<SERVICE_DESCRIPTIONA*>(buffer)->lpDescription;
  return text && *text ? text : "<none>";
}

const std::string kBoxCaption = "Zenthrop";

// One copy in its own folder: the program, the stand-in and a settings file
// that starts the server hidden on its own port. The server folder is left
// to its default, the copy's own folder.
struct Copy {
  std::string dir, exe;
  uint16_t port = 0;

  Copy(const std::string& name, uint16_t serverPort) : dir(wt::MakeFolder(name)), port(serverPort) {
    exe = wt::InstallProgram(dir);
    std::string ini = std::string("[") + kSection + "]\r\n";
    ini += std::string(kKeyServerParams) + "=-game cstrike -port " + std::to_string(port) + " +map de_dust2\r\n";
    ini += std::string(kKeyStartServer) + "=1\r\n";
    ini += std::string(kKeyHideWindow) + "=1\r\n";
    wt::WriteFile(dir + kSettingsFileName, ini);
  }

  std::string Ini() const { return dir + kSettingsFileName; }
  size_t Launches() const { return gt::Launches(dir).size(); }
  // The latest server launched from this folder; 0 before the first.
  DWORD Server() const {
    auto l = gt::Launches(dir);
    return l.empty() ? 0 : l.back().pid;
  }
  // Waits until the folder's log holds n launches; the n-th's pid, or 0.
  DWORD WaitForLaunch(size_t n, DWORD timeoutMs = 15000) const {
    auto l = gt::WaitForLaunches(dir, n, timeoutMs);
    return l.size() >= n ? l[n - 1].pid : 0;
  }
  void KillServers() const {
    for (const gt::Launch& l : gt::Launches(dir))
      if (gt::Alive(l.pid)) gt::Kill(l.pid);
  }
};

// The program's window for a copy, until it is closed.
struct Window {
  wt::Process program;
  HWND form = nullptr;

  Window(const Copy& copy, const std::string& caption) : program(wt::Start(Quoted(copy.exe), copy.dir)) {
    wt::WaitFor([&] { return (form = wt::FindWindowOf(program.pid, caption)) != nullptr; }, 15000);
  }
  ~Window() {
    if (form && IsWindow(form)) PostMessageA(form, WM_CLOSE, 0, 0);
    if (program.Wait(10000) == STILL_ACTIVE) program.Kill();
  }
  // Presses "开始(&I)"; the text of the one message box that follows, closed.
  std::string Install() {
    HWND button = wt::FindChild(form, "开始(&I)");
    if (!button) return "<no button>";
    wt::Click(button);
    HWND box = wt::WaitForMessageBox(program.pid, kBoxCaption, 20000);
    if (!box) return "<no message>";
    std::string text = wt::MessageBoxText(box);
    wt::CloseMessageBox(box);
    return text;
  }
};

// The three copies of the suite, installed once for all its tests, which run
// in order and each leave the host as the next expects it.
std::unique_ptr<Copy> g_copies[3];
Copy& Nth(int n) { return *g_copies[n - 1]; }

struct Instances : ::testing::Test {
  static std::string CaptionAfterInstall;

  static void SetUpTestSuite() {
    std::array<uint16_t, 3> ports{};
    for (uint16_t& p : ports) {
      // Three distinct ports nothing holds.
      do p = wt::FreeUdpPort();
      while (std::count(ports.begin(), ports.end(), p) > 1);
    }
    for (int n = 1; n <= 3; ++n) g_copies[n - 1] = std::make_unique<Copy>("inst_" + std::to_string(n), ports[n - 1]);

    // The first and third silently, the second by its window's button.
    EXPECT_EQ(wt::RunWatched(Quoted(Nth(1).exe) + " /Install").exitCode, 0u);
    EXPECT_TRUE(wt::WaitForServiceState("ZNTP", SERVICE_RUNNING, 60000));
    {
      Window w(Nth(2), "Halverond 守护者");
      EXPECT_TRUE(w.form) << "no window for the second copy";
      if (w.form) {
        EXPECT_EQ(w.Install(), "守护者已安装并启动，您可以关闭这个窗口");
        wt::WaitFor([&] { return wt::WindowText(w.form) != "Halverond 守护者"; }, 5000);
        CaptionAfterInstall = wt::WindowText(w.form);
      }
    }
    EXPECT_EQ(wt::RunWatched(Quoted(Nth(3).exe) + " /Install").exitCode, 0u);
    for (const char* name : {"ZNTP2", "ZNTP3"})
      EXPECT_TRUE(wt::WaitForServiceState(name, SERVICE_RUNNING, 60000)) << name;
  }

  static void TearDownTestSuite() {
    for (int n = 1; n <= 9; ++n) wt::RemoveService(InstanceName(n));
    for (auto& c : g_copies)
      if (c) c->KillServers();
    for (const char* other : {"C:\\inst_3_moved\\", "C:\\inst_4\\", "C:\\inst_5\\"})
      for (const gt::Launch& l : gt::Launches(other))
        if (gt::Alive(l.pid)) gt::Kill(l.pid);
  }

  // Every copy's latest server, for the ones that must stay untouched.
  static std::array<DWORD, 3> Servers() { return {Nth(1).Server(), Nth(2).Server(), Nth(3).Server()}; }
  static std::array<size_t, 3> LaunchCounts() { return {Nth(1).Launches(), Nth(2).Launches(), Nth(3).Launches()}; }
};
std::string Instances::CaptionAfterInstall;

TEST_F(Instances, EachCopyIsItsOwnNumberedService) {
  const char* names[] = {"ZNTP", "ZNTP2", "ZNTP3"};
  const char* displayNames[] = {"Halverond守护者", "Halverond守护者 2", "Halverond守护者 3"};
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(names[n - 1]);
    wt::ServiceConfig c = wt::QueryConfig(names[n - 1]);
    ASSERT_TRUE(c.found);
    EXPECT_EQ(c.displayName, displayNames[n - 1]);
    EXPECT_EQ(c.binaryPath, Quoted(Nth(n).exe) + " /Start_Service");
    EXPECT_EQ(c.startType, 2u);
    EXPECT_EQ(c.serviceType, 0x110u);
    EXPECT_EQ(Description(names[n - 1]), n == 1 ? "<none>" : "守护 " + Nth(n).dir + " 中的CS服务器");
    EXPECT_EQ(wt::ServiceState(names[n - 1]), static_cast<DWORD>(SERVICE_RUNNING));
    // One server each, from its own folder, on its own port.
    DWORD pid = Nth(n).WaitForLaunch(1);
    ASSERT_TRUE(pid);
    EXPECT_TRUE(gt::Alive(pid));
    std::vector<gt::Launch> l = gt::Launches(Nth(n).dir);
    EXPECT_EQ(l.size(), 1u);
    EXPECT_NE(l[0].cmd.find("-port " + std::to_string(Nth(n).port)), std::string::npos) << l[0].cmd;
  }
  EXPECT_EQ(CaptionAfterInstall, "Halverond 守护者 2");
  // The first's window shows its plain caption, the second's its number.
  {
    Window first(Nth(1), "Halverond 守护者");
    EXPECT_TRUE(first.form);
    Window second(Nth(2), "Halverond 守护者 2");
    EXPECT_TRUE(second.form);
    if (second.form) {
      EXPECT_FALSE(IsWindowEnabled(wt::FindChild(second.form, "开始(&I)")));
    }
  }
}

TEST_F(Instances, EachKilledServerComesBackAndTheOthersAreUntouched) {
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    auto servers = Servers();
    auto counts = LaunchCounts();
    ASSERT_TRUE(gt::Kill(servers[n - 1]));
    DWORD back = Nth(n).WaitForLaunch(counts[n - 1] + 1);
    ASSERT_TRUE(back) << "not relaunched";
    EXPECT_TRUE(gt::Alive(back));
    for (int o = 1; o <= 3; ++o) {
      if (o == n) continue;
      EXPECT_TRUE(gt::Alive(servers[o - 1])) << "server of copy " << o << " was touched";
      EXPECT_EQ(Nth(o).Launches(), counts[o - 1]) << "copy " << o << " launched again";
    }
  }
}

TEST_F(Instances, OneSwitchedOffInItsOwnSettingsEndsAlone) {
  auto servers = Servers();
  auto counts = LaunchCounts();
  gt::SetKey(Nth(2).Ini(), kKeyStartServer, "0");
  EXPECT_TRUE(wt::WaitFor([&] { return !gt::Alive(servers[1]); }, 60000)) << "the second's server still runs";
  // Two ticks more, in which nothing else may happen.
  Sleep(2000);
  EXPECT_TRUE(gt::Alive(servers[0]));
  EXPECT_TRUE(gt::Alive(servers[2]));
  EXPECT_EQ(LaunchCounts(), counts);

  gt::SetKey(Nth(2).Ini(), kKeyStartServer, "1");
  EXPECT_TRUE(Nth(2).WaitForLaunch(counts[1] + 1)) << "not started again when switched on";
}

TEST_F(Instances, AFourthCopyOnTheFirstsPortOrServerIsRefused) {
  const size_t eventsBefore = wt::ReadLoggedEvents().size();
  Copy fourth("inst_4", Nth(1).port);
  {
    Window w(fourth, "Halverond 守护者");
    ASSERT_TRUE(w.form);
    EXPECT_EQ(w.Install(), "端口 " + std::to_string(Nth(1).port) + " 已由守护者 ZNTP 的CS服务器使用，无法安装！");
    EXPECT_TRUE(IsWindowEnabled(wt::FindChild(w.form, "开始(&I)")));
  }
  // Silently, a copy whose settings name the third's server.
  Copy fifth("inst_5", wt::FreeUdpPort());
  gt::SetKey(fifth.Ini(), kKeyServerPath, Nth(3).dir);
  wt::SilentRun run = wt::RunWatched(Quoted(fifth.exe) + " /Install");
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_FALSE(run.showedWindow);
  EXPECT_FALSE(wt::ServiceExists("ZNTP4"));
  EXPECT_EQ(fourth.Launches() + fifth.Launches(), 0u);
  // Recorded where the third's operator looks.
  const wt::LoggedEvent* refused = nullptr;
  std::vector<wt::LoggedEvent> events;
  wt::WaitFor(
      [&] {
        events = wt::ReadLoggedEvents("ZNTP3");
        for (size_t i = eventsBefore; i < events.size(); ++i)
          if (events[i].id == EventId::InstallRefusedSameServer && events[i].complete) refused = &events[i];
        return refused != nullptr;
      },
      5000);
  ASSERT_TRUE(refused) << "no record of the refused install";
  ASSERT_EQ(refused->strings.size(), 3u);
  EXPECT_EQ(refused->strings[0], fifth.exe);
  EXPECT_EQ(refused->strings[1], "ZNTP3");
  EXPECT_TRUE(SamePathOnDisk(refused->strings[2], Nth(3).dir + "HLDS.EXE")) << refused->strings[2];
  // The others run on as they did.
  for (const char* name : {"ZNTP", "ZNTP2", "ZNTP3"})
    EXPECT_EQ(wt::ServiceState(name), static_cast<DWORD>(SERVICE_RUNNING)) << name;
}

// A copy whose server cannot be launched at all gives up and removes its
// own service: the next free name, and no other.
TEST_F(Instances, AGivingUpCopyRemovesOnlyItsOwnService) {
  auto servers = Servers();
  Copy broken("inst_6", wt::FreeUdpPort());
  DeleteFileA((broken.dir + "HLDS.EXE").c_str());
  EXPECT_EQ(wt::RunWatched(Quoted(broken.exe) + " /Install").exitCode, 0u);
  EXPECT_EQ(wt::QueryConfig("ZNTP4").binaryPath, Quoted(broken.exe) + " /Start_Service");
  EXPECT_TRUE(wt::WaitForServiceGone("ZNTP4", 60000)) << "state " << wt::ServiceState("ZNTP4");
  for (const char* name : {"ZNTP", "ZNTP2", "ZNTP3"})
    EXPECT_EQ(wt::ServiceState(name), static_cast<DWORD>(SERVICE_RUNNING)) << name;
  for (DWORD pid : servers) EXPECT_TRUE(gt::Alive(pid));
}

TEST_F(Instances, UninstallingTheSecondLeavesTheOthersGuardedAndItsReinstallTakesItsServerOver) {
  auto servers = Servers();
  wt::SilentRun run = wt::RunWatched(Quoted(Nth(2).exe) + " /UnInstall");
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(wt::WaitForServiceGone("ZNTP2", 60000));
  EXPECT_EQ(wt::ServiceState("ZNTP"), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_EQ(wt::ServiceState("ZNTP3"), static_cast<DWORD>(SERVICE_RUNNING));
  // Its server keeps running, unguarded, as a removal always leaves it.
  for (DWORD pid : servers) EXPECT_TRUE(gt::Alive(pid));
  for (int n : {1, 3}) {
    SCOPED_TRACE(n);
    size_t count = Nth(n).Launches();
    ASSERT_TRUE(gt::Kill(Nth(n).Server()));
    EXPECT_TRUE(Nth(n).WaitForLaunch(count + 1)) << "no longer guarded";
  }

  // Installed again, the second takes over its own server, still running,
  // and none of the others' (the same file name, other folders).
  const size_t second = Nth(2).Launches();
  EXPECT_EQ(wt::RunWatched(Quoted(Nth(2).exe) + " /Install").exitCode, 0u);
  EXPECT_TRUE(wt::WaitForServiceState("ZNTP2", SERVICE_RUNNING, 60000));
  Sleep(1500);
  EXPECT_EQ(Nth(2).Launches(), second) << "a second server was started beside the running one";
  auto now = Servers();
  EXPECT_EQ(now[1], servers[1]);
  for (DWORD pid : now) EXPECT_TRUE(gt::Alive(pid));
  ASSERT_TRUE(gt::Kill(servers[1]));
  EXPECT_TRUE(Nth(2).WaitForLaunch(second + 1)) << "the taken-over server is not guarded";
}

TEST_F(Instances, AMovedFolderReplacesItsStaleRegistration) {
  // The third's folder moved while its guardian was stopped: its
  // registration names a program that is no longer there.
  ASSERT_TRUE(wt::StopService("ZNTP3"));
  ASSERT_TRUE(wt::WaitForServiceState("ZNTP3", SERVICE_STOPPED, 60000));
  Nth(3).KillServers();
  const size_t launched = Nth(3).Launches();  // the log moves along
  const std::string moved = "C:\\inst_3_moved\\";
  wt::MakeFolder("inst_3_moved");
  RemoveDirectoryA(moved.c_str());
  ASSERT_TRUE(MoveFileA(Nth(3).dir.substr(0, Nth(3).dir.size() - 1).c_str(), moved.substr(0, moved.size() - 1).c_str()))
      << GetLastError();
  // The settings file moved along, naming the old server folder: the operator puts the new one in.
  gt::SetKey(moved + kSettingsFileName, kKeyServerPath, moved);

  wt::SilentRun run = wt::RunWatched(Quoted(moved + "Zenthrop.exe") + " /Install");
  EXPECT_EQ(run.exitCode, 0u);
  // ZNTP4 is free (the copy that gave up took it along); the stale one is
  // taken first.
  EXPECT_EQ(wt::QueryConfig("ZNTP3").binaryPath, Quoted(moved + "Zenthrop.exe") + " /Start_Service");
  EXPECT_FALSE(wt::ServiceExists("ZNTP4"));
  EXPECT_EQ(wt::QueryConfig("ZNTP2").binaryPath, Quoted(Nth(2).exe) + " /Start_Service");
  EXPECT_TRUE(wt::WaitForServiceState("ZNTP3", SERVICE_RUNNING, 60000));
  auto l = gt::WaitForLaunches(moved, launched + 1, 15000);
  ASSERT_GT(l.size(), launched);
  EXPECT_TRUE(SamePathOnDisk(l[launched].cwd, moved.substr(0, moved.size() - 1))) << l[launched].cwd;
  for (const char* name : {"ZNTP", "ZNTP2"})
    EXPECT_EQ(wt::ServiceState(name), static_cast<DWORD>(SERVICE_RUNNING)) << name;
  EXPECT_TRUE(gt::Alive(Nth(1).Server()));
  EXPECT_TRUE(gt::Alive(Nth(2).Server()));
}

// The platform's path comparison that finds a copy's registration.
TEST(SamePathOnDisk, ComparesAsTheFileSystemDoes) {
  std::string dir = wt::MakeFolder("Same Path 目录");
  std::string exe = wt::InstallProgram(dir, false);
  char shortPath[MAX_PATH] = {};
  ASSERT_TRUE(GetShortPathNameA(exe.c_str(), shortPath, sizeof shortPath));
  EXPECT_TRUE(SamePathOnDisk(exe, exe));
  EXPECT_TRUE(SamePathOnDisk(exe, "c:\\SAME PATH 目录\\zenthrop.EXE"));
  EXPECT_TRUE(SamePathOnDisk(exe, "C:\\Same Path 目录\\\\Zenthrop.exe"));
  EXPECT_TRUE(SamePathOnDisk(exe, "C:/Same Path 目录/./Zenthrop.exe"));
  EXPECT_TRUE(SamePathOnDisk(exe, shortPath)) << shortPath;
  EXPECT_FALSE(SamePathOnDisk(exe, dir + "Zenthrop.ex"));
  EXPECT_FALSE(SamePathOnDisk(exe, "C:\\Same Path 目录2\\Zenthrop.exe"));
  EXPECT_FALSE(SamePathOnDisk(exe, ""));
  // Gone files compare by their full form.
  EXPECT_TRUE(SamePathOnDisk("C:\\gone\\\\X.EXE", "c:\\GONE\\x.exe"));
}

}  // namespace

// A launch with the console on the real platform, without the guardian: the
// stand-in started through the platform layer with the three objects on its
// command line and a handle list, then talked to through the link. What it
// inherited is what it reports in HANDLES.LOG.
#include <gtest/gtest.h>

#include "console/ConsoleLink_win.h"
#include "process/ProcessApi_win.h"
#include "guardian/ServerProgram.h"
#include "support/GuardedServer.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

bool Inheritable(void* h) {
  DWORD flags = 0;
  return GetHandleInformation(h, &flags) && (flags & HANDLE_FLAG_INHERIT);
}

struct ConsoleLinkTest : ::testing::Test {
  std::string dir;
  TProcessInformation server;
  std::unique_ptr<IConsoleLink> link;
  // Inheritable and held through the launch: blanket inheritance would hand
  // it on.
  KernelHandle decoy;

  void SetUp() override {
    dir = wt::MakeFolder("console_link");
    wt::InstallProgram(dir);
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    decoy.reset(CreateEventA(&sa, TRUE, FALSE, nullptr));
  }
  void TearDown() override {
    link.reset();
    if (server.hProcess) {
      TerminateProcess(server.hProcess, 0);
      WaitForSingleObject(server.hProcess, 5000);
      CloseHandle(server.hProcess);
      CloseHandle(server.hThread);
    }
  }
  void Launch() {
    std::unique_ptr<IConsoleHandles> handles = MakeConsoleHandles();
    ASSERT_TRUE(handles);
    for (void* h : handles->Handles()) EXPECT_FALSE(Inheritable(h));
    TCreateProcessCall call;
    call.commandLine = ServerCommandLine(dir.substr(0, dir.size() - 1),
                                         ConsoleParams("-game cstrike -port " + std::to_string(wt::FreeUdpPort()),
                                                       handles->Values()));
    call.currentDirectory = dir;
    call.startupInfo = {kStartfUseShowWindow, kSwHide};
    call.inheritOnly = handles->Handles();
    ASSERT_TRUE(WinProcessApi::Instance().Create(call, server)) << GetLastError();
    // Marked for that launch only.
    for (void* h : handles->Handles()) EXPECT_FALSE(Inheritable(h));
    link = handles->Link(server.hProcess);
    ASSERT_TRUE(link);
  }
};

// The stand-in's line in HANDLES.LOG once it has written it.
std::string HandlesLine(const std::string& dir, DWORD pid) {
  const std::string key = "pid=" + std::to_string(pid) + "|";
  std::string line;
  wt::WaitFor(
      [&] {
        std::string log = wt::ReadFile(dir + "HANDLES.LOG");
        size_t at = log.find(key);
        if (at == std::string::npos) return false;
        line = log.substr(at, log.find("\r\n", at) - at);
        return true;
      },
      10000);
  return line;
}

int InheritableCount(const std::string& line) {
  size_t at = line.find("|inheritable=");
  return at == std::string::npos ? -1 : std::stoi(line.substr(at + 13));
}

// Counted against two launches of the stand-in without the objects: one
// inheriting nothing (the platform gives every process a few inheritable
// handles of its own) and one inheriting everything, which shows the decoy
// the probe would see leak.
TEST_F(ConsoleLinkTest, TheServerInheritsTheThreeHandlesAndNoOther) {
  auto plain = [&](bool inheritAll) {
    TCreateProcessCall call;
    call.commandLine = ServerCommandLine(dir.substr(0, dir.size() - 1), "-port 1 -HFILE 0 -HPARENT 0 -HCHILD 0");
    call.currentDirectory = dir;
    call.startupInfo = {kStartfUseShowWindow, kSwHide};
    call.inheritHandles = inheritAll;
    TProcessInformation p;
    EXPECT_TRUE(WinProcessApi::Instance().Create(call, p));
    std::string line = HandlesLine(dir, p.dwProcessId);
    TerminateProcess(p.hProcess, 0);
    WaitForSingleObject(p.hProcess, 5000);
    CloseHandle(p.hProcess);
    CloseHandle(p.hThread);
    return line;
  };
  const std::string none = plain(false), all = plain(true);
  EXPECT_NE(none.find("|hfile=bad|"), std::string::npos) << none;
  const int base = InheritableCount(none);
  ASSERT_GE(base, 0) << none;
  ASSERT_GT(InheritableCount(all), base) << all;  // the decoy at least

  Launch();
  const std::string line = HandlesLine(dir, server.dwProcessId);
  EXPECT_NE(line.find("|hfile=ok|hparent=ok|hchild=ok|"), std::string::npos) << line;
  EXPECT_EQ(InheritableCount(line), base + 3) << line << " / " << none;
  const std::string log = wt::ReadFile(dir + "HLDS.LOG");
  EXPECT_NE(log.find(" -console -HFILE "), std::string::npos) << log;
}

TEST_F(ConsoleLinkTest, EachRequestThroughTheRealObjects) {
  Launch();
  ConsoleClient client(*link);
  ASSERT_EQ(client.SetHeight(kConsoleRows), ConsoleResult::Done);
  int rows = 0;
  ASSERT_EQ(client.Height(rows), ConsoleResult::Done);
  EXPECT_EQ(rows, kConsoleRows);
  ASSERT_EQ(client.Type("changelevel de_inferno"), ConsoleResult::Done);
  EXPECT_TRUE(wt::WaitFor([&] { return !wt::ReadFile(dir + "COMMANDS.LOG").empty(); }, 60000));
  EXPECT_EQ(wt::ReadFile(dir + "COMMANDS.LOG"),
            "pid=" + std::to_string(server.dwProcessId) + "|line=changelevel de_inferno\r\n");
  std::vector<std::string> got;
  ASSERT_EQ(client.Rows(0, kConsoleRows - 1, got), ConsoleResult::Done);
  ASSERT_EQ(got.size(), size_t(kConsoleRows));
  const std::string text = ScreenText(got);
  EXPECT_EQ(text.rfind("pid " + std::to_string(server.dwProcessId) + "  fps", 0), 0u) << text.substr(0, 200);
  EXPECT_NE(text.find("\n] changelevel de_inferno"), std::string::npos);
}

// A server that answers late or never costs one timeout (a line waits one
// more for an answer still owed), and one that dies mid-request is seen at once.
TEST_F(ConsoleLinkTest, ASlowServerAndOneThatDies) {
  Launch();
  ConsoleClient client(*link, 1000);
  int rows = 0;
  ASSERT_EQ(client.Height(rows), ConsoleResult::Done);

  wt::WriteFile(dir + "CONSOLE.TXT", "slow 1500");
  DWORD start = GetTickCount();
  EXPECT_EQ(client.Height(rows), ConsoleResult::TimedOut);
  EXPECT_LT(GetTickCount() - start, 1500u);
  // The line waits for the answer still owed, then goes; its own comes late too.
  EXPECT_EQ(client.Type("status"), ConsoleResult::TimedOut);
  Sleep(1000);
  DeleteFileA((dir + "CONSOLE.TXT").c_str());
  EXPECT_EQ(client.Type("status"), ConsoleResult::Done);  // the late answer has come

  wt::WriteFile(dir + "CONSOLE.TXT", "never");
  EXPECT_EQ(client.Type("status"), ConsoleResult::TimedOut);
  EXPECT_EQ(client.Type("status"), ConsoleResult::Busy);  // the owed answer never came: not sent
  TerminateProcess(server.hProcess, 0);
  start = GetTickCount();
  EXPECT_EQ(client.Type("status"), ConsoleResult::ServerEnded);
  EXPECT_LT(GetTickCount() - start, 500u);

  ConsoleClient fresh(*link, 5000);
  start = GetTickCount();
  EXPECT_EQ(fresh.Height(rows), ConsoleResult::ServerEnded);  // a dead server: no wait at all
  EXPECT_LT(GetTickCount() - start, 500u);
}

}  // namespace

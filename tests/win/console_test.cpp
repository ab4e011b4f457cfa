// The server's console end to end: the real guardian installed over the
// stand-in with the console on, and the real viewer, read back and typed
// into through its own controls. The console off: no switches, and the channel says so.
#include <gtest/gtest.h>

#include "framework/PipeChannel_win.h"
#include "console/ConsoleRelay.h"
#include "guardian/ServiceIdentity.h"
#include "support/ConsoleViewer.h"
#include "support/GuardedServer.h"
#include "window/ConsoleView.h"

using namespace zn;

namespace {

using Viewer = wt::ConsoleViewer;

std::string StatusRowOf(DWORD pid) { return "pid " + std::to_string(pid) + "  fps"; }

// How often the log holds the line.
int Count(const std::string& log, const std::string& line) {
  int n = 0;
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + line.size())) ++n;
  return n;
}

// Whether the screen's last row with text is in view: the edit places its
// first character within the client area only when it is.
bool LastTextRowInView(HWND screen) {
  const int row = LastTextRow(wt::WindowText(screen));
  if (row < 0) return false;
  const LRESULT index = SendMessageA(screen, EM_LINEINDEX, row, 0);
  const LRESULT pos = SendMessageA(screen, EM_POSFROMCHAR, index, 0);
  RECT client;
  GetClientRect(screen, &client);
  const int y = static_cast<short>(HIWORD(pos));
  return pos != -1 && y >= 0 && y < client.bottom;
}

struct ConsoleTest : ::testing::Test {
  std::unique_ptr<wt::GuardedServer> g;
  DWORD server = 0;
  std::string exe;

  void Start(std::vector<std::string> keys) {
    g = std::make_unique<wt::GuardedServer>("console", keys);
    exe = g->Dir() + "Zenthrop.exe";
    ASSERT_TRUE(g->Install());
    server = g->WaitForLaunch(1, 20000);
    ASSERT_NE(server, 0u);
  }
  std::string Commands() const { return wt::ReadFile(g->Dir() + "COMMANDS.LOG"); }
};

TEST_F(ConsoleTest, ShowsTheScreenAndTypesALine) {
  Start({wt::Key(kKeyConsole, "1")});
  const std::string cmd = gt::Launches(g->Dir())[0].cmd;
  EXPECT_NE(cmd.find(" +map de_dust2 -console -HFILE "), std::string::npos) << cmd;
  EXPECT_TRUE(wt::WaitFor(
      [&] {
        return wt::ReadFile(g->Dir() + "HANDLES.LOG").find("|hfile=ok|hparent=ok|hchild=ok|") != std::string::npos;
      },
      60000));

  Viewer v;
  ASSERT_TRUE(v.Open(exe, g->Dir()));
  ASSERT_TRUE(v.Shows(StatusRowOf(server), 10000)) << v.Status() << "\n" << v.Screen();
  EXPECT_TRUE(v.Shows("-console -HFILE ", 1000));  // the stand-in printed its command line
  EXPECT_EQ(v.Status(), "");
  // Its text is near the top of the 200 rows, the rest blank: it opens there.
  EXPECT_TRUE(LastTextRowInView(v.Control(ConsoleControl::Screen)))
      << "first visible line " << SendMessageA(v.Control(ConsoleControl::Screen), EM_GETFIRSTVISIBLELINE, 0, 0);

  v.Type("changelevel de_inferno");
  ASSERT_TRUE(wt::WaitFor([&] { return Commands().find("|line=changelevel de_inferno\r\n") != std::string::npos; },
                          60000));
  EXPECT_EQ(Commands(), "pid=" + std::to_string(server) + "|line=changelevel de_inferno\r\n");
  EXPECT_TRUE(v.Shows("\r\n] changelevel de_inferno", 5000)) << v.Screen();
  EXPECT_EQ(v.Input(), "");

  // Chinese text is refused in the window and never reaches the server; the
  // line stays for mending.
  v.Type("say 你好");
  EXPECT_TRUE(v.Says(ReasonNote(kReasonNotAscii), 3000)) << v.Status();
  EXPECT_EQ(v.Input(), "say 你好");
  Sleep(1000);
  EXPECT_EQ(Commands(), "pid=" + std::to_string(server) + "|line=changelevel de_inferno\r\n");
}

// The slow console: each request answered 3 s late, past the
// guardian's bound, so the screen read nearly always owes its answer. A line
// typed then waits for it, is sent, and arrives once, told that it went and
// may run later; the input is cleared. A console that stops answering keeps
// the next line back: it stays in the input, told it was not sent, and never
// arrives.
TEST_F(ConsoleTest, ALineIntoASlowConsoleArrivesOnceOrStaysInTheInput) {
  Start({wt::Key(kKeyConsole, "1")});
  Viewer v;
  ASSERT_TRUE(v.Open(exe, g->Dir()));
  ASSERT_TRUE(v.Shows(StatusRowOf(server), 10000)) << v.Status();
  wt::WriteFile(g->Dir() + "CONSOLE.TXT", "slow 3000");
  ASSERT_TRUE(v.Says(ReasonNote(kReasonNotAnswering), 10000)) << v.Status();

  v.Type("say slow");
  EXPECT_TRUE(v.Says(ReasonNote(kReasonSentNoAnswer), 20000)) << v.Status();
  EXPECT_EQ(v.Input(), "");
  const std::string line = "pid=" + std::to_string(server) + "|line=say slow\r\n";
  EXPECT_TRUE(wt::WaitFor([&] { return Count(Commands(), line) == 1; }, 60000)) << Commands();
  Sleep(4000);  // a second copy would have come by now
  EXPECT_EQ(Commands(), line);

  wt::WriteFile(g->Dir() + "CONSOLE.TXT", "never");
  Sleep(4000);  // the owed answers come in; the next request is never answered
  v.Type("say never");
  EXPECT_TRUE(v.Says(ReasonNote(kReasonNotSent), 20000)) << v.Status();
  EXPECT_EQ(v.Input(), "say never");
  Sleep(2000);  // the note stays, whatever the screen's notes say
  EXPECT_EQ(v.Status(), ReasonNote(kReasonNotSent));
  EXPECT_EQ(v.Input(), "say never");
  EXPECT_EQ(Commands(), line);
}

// A server switched off, then on with the key off: a viewer opened now shows
// none of the old server's screen, and says the console is off.
TEST_F(ConsoleTest, ANewViewerShowsNothingOfAServerNoLongerHeld) {
  Start({wt::Key(kKeyConsole, "1")});
  {
    Viewer first;
    ASSERT_TRUE(first.Open(exe, g->Dir()));
    ASSERT_TRUE(first.Shows(StatusRowOf(server), 10000)) << first.Status();
  }
  const std::string ini = g->Dir() + kSettingsFileName;
  wt::Watched old(server);
  gt::SetKey(ini, kKeyStartServer, "0");
  ASSERT_TRUE(old.WaitEnd(10000));
  gt::SetKey(ini, kKeyConsole, "0");
  gt::SetKey(ini, kKeyStartServer, "1");
  ASSERT_NE(g->WaitForLaunch(2, 60000), 0u);
  Viewer v;
  ASSERT_TRUE(v.Open(exe, g->Dir()));
  EXPECT_TRUE(v.Says(ReasonNote(kReasonConsoleOff), 5000)) << v.Status();
  Sleep(1500);  // a few screen answers
  EXPECT_EQ(v.Screen(), "");
}

// The server killed while a viewer is open comes back as any killed server
// does, and the viewer shows the new one.
TEST_F(ConsoleTest, AServerKilledUnderAViewerComesBackInIt) {
  Start({wt::Key(kKeyConsole, "1")});
  Viewer v;
  ASSERT_TRUE(v.Open(exe, g->Dir()));
  ASSERT_TRUE(v.Shows(StatusRowOf(server), 10000)) << v.Status();
  ASSERT_TRUE(gt::Kill(server));
  const DWORD second = g->WaitForLaunch(2, 60000);
  ASSERT_NE(second, 0u);
  ASSERT_TRUE(v.Shows(StatusRowOf(second), 10000)) << v.Status() << "\n" << v.Screen();
  EXPECT_EQ(v.Screen().find(StatusRowOf(server)), std::string::npos);  // nothing of the old one left
  v.Type("status");
  EXPECT_TRUE(wt::WaitFor([&] { return Commands().find("pid=" + std::to_string(second) + "|line=status\r\n") !=
                                       std::string::npos; },
                          60000))
      << Commands();
}

TEST_F(ConsoleTest, TwoViewersAtOnce) {
  Start({wt::Key(kKeyConsole, "1")});
  Viewer a, b;
  ASSERT_TRUE(a.Open(exe, g->Dir()));
  ASSERT_TRUE(b.Open(exe, g->Dir()));
  ASSERT_TRUE(a.Shows(StatusRowOf(server), 10000));
  ASSERT_TRUE(b.Shows(StatusRowOf(server), 10000));
  a.Type("say from a");
  b.Type("say from b");
  ASSERT_TRUE(wt::WaitFor([&] {
    const std::string c = Commands();
    return c.find("|line=say from a\r\n") != std::string::npos && c.find("|line=say from b\r\n") != std::string::npos;
  }, 60000)) << Commands();
  // Each sees what the other typed.
  EXPECT_TRUE(a.Shows("] say from b", 5000));
  EXPECT_TRUE(b.Shows("] say from a", 5000));
}

// A server that was already running is taken over, and has no console
// channel: the viewer says so.
TEST_F(ConsoleTest, ATakenOverServerHasNoConsole) {
  g = std::make_unique<wt::GuardedServer>("console", std::vector<std::string>{wt::Key(kKeyConsole, "1")});
  exe = g->Dir() + "Zenthrop.exe";
  wt::Process running = wt::Start("\"" + g->Dir() + "HLDS.EXE\" -game cstrike -port " + std::to_string(g->Port()),
                                  g->Dir());
  ASSERT_NE(g->WaitForLaunch(1, 60000), 0u);
  ASSERT_TRUE(g->Install());
  Sleep(2000);
  EXPECT_EQ(g->ServerPids().size(), 1u);  // taken over, not launched again
  Viewer v;
  ASSERT_TRUE(v.Open(exe, g->Dir()));
  EXPECT_TRUE(v.Says(ReasonNote(kReasonTakenOver), 5000)) << v.Status();
  EXPECT_EQ(v.Screen(), "");
}

// The key absent: the launch is today's to the byte, the server inherits
// nothing, the instance's channel (which /Status asks too) says the console
// is off, and so does the viewer, with how to turn it on.
TEST_F(ConsoleTest, OffNoSwitchesAndTheChannelSaysSo) {
  Start({});
  const std::string cmd = gt::Launches(g->Dir())[0].cmd;
  EXPECT_EQ(cmd, "\"" + g->Dir() + "HLDS.EXE\" -game cstrike -port " + std::to_string(g->Port()) + " +map de_dust2");
  EXPECT_FALSE(wt::FileExists(g->Dir() + "HANDLES.LOG"));
  PipeChannelClient c;
  ASSERT_EQ(c.Connect(ChannelPipeName(kServiceName), 5000), ChannelFault::None);
  ChannelAnswer a;
  ASSERT_EQ(c.Ask(kVerbScreen, "", a, 5000), ChannelFault::None);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.reason, kReasonConsoleOff);

  Viewer v;
  ASSERT_TRUE(v.Open(exe, g->Dir()));
  EXPECT_TRUE(v.Says(ReasonNote(kReasonConsoleOff), 5000)) << v.Status();
  EXPECT_EQ(v.Screen(), "");

  // Turned on under the running server: on, from its next start, and not
  // told to add a line that is there.
  gt::SetKey(g->Dir() + kSettingsFileName, kKeyConsole, "1");
  EXPECT_TRUE(v.Says(ReasonNote(kReasonConsoleNextStart), 5000)) << v.Status();
  EXPECT_EQ(g->ServerPids().size(), 1u);
}

}  // namespace

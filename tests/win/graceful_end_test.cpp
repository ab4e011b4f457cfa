// The ends the guardian chooses, asked of the stand-in first: through its
// console and through its remote console, a server that quits, one that
// ignores quit, and a password the server refuses.
#include <gtest/gtest.h>

#include "guardian/ServiceIdentity.h"
#include "record/EventRecord.h"
#include "support/EventLogReader.h"
#include "support/GuardedServer.h"

using namespace zn;

namespace {

std::string Described(const std::vector<wt::LoggedEvent>& events) {
  std::string s;
  for (const wt::LoggedEvent& e : events) {
    s += std::to_string(ShownEventId(e.id)) + ":";
    for (const std::string& t : e.strings) s += " [" + t + "]";
    s += "\n";
  }
  return s;
}

struct Ended {
  bool ended = false;
  DWORD ms = 0;  // from the edit to the end
};

// The n-th server launched, once it answers its port (then its console and
// its remote console serve too); 0 when it never does.
DWORD Serving(const wt::GuardedServer& g, size_t n) {
  const DWORD pid = g.WaitForLaunch(n, 60000);
  return pid && wt::Answers(g.Port(), 60000) ? pid : 0;
}

// Switches the server off by hand and waits for its end.
Ended SwitchOff(const wt::GuardedServer& g, const wt::Watched& server) {
  const DWORD t = GetTickCount();
  gt::SetKey(g.Dir() + kSettingsFileName, kKeyStartServer, "0");
  Ended e;
  e.ended = server.WaitEnd(60000);
  e.ms = GetTickCount() - t;
  return e;
}

TEST(GracefulEnd, SwitchOffWithTheConsoleEndsTheServerByQuit) {
  wt::LogSince log;
  wt::GuardedServer g("graceful_console", {wt::Key(kKeyConsole, "1")});
  wt::WriteFile(g.Dir() + "QUIT.TXT", "300");  // it saves for 0.3 s, then ends
  ASSERT_TRUE(g.Install());
  const DWORD first = Serving(g, 1);
  ASSERT_NE(first, 0u);
  wt::Watched one(first);

  const Ended e = SwitchOff(g, one);
  ASSERT_TRUE(e.ended) << "not ended; typed: " << wt::ReadFile(g.Dir() + "COMMANDS.LOG");
  EXPECT_EQ(one.ExitCode(), 0u);
  EXPECT_EQ(wt::LinesOf(g.Dir() + "END.LOG", first), std::vector<std::string>{"end=quit|via=console"});
  printf("graceful: switch-off edit to the server's end %lu ms\n", e.ms);

  // The record: one switched-off entry, nothing ended unexpectedly.
  std::vector<wt::LoggedEvent> off;
  wt::WaitFor([&] { return !(off = log.WithId(EventId::ServerSwitchedOff)).empty(); }, 60000);
  Sleep(2000);
  off = log.WithId(EventId::ServerSwitchedOff);
  EXPECT_EQ(off.size(), 1u) << Described(wt::ReadLoggedEvents());
  EXPECT_TRUE(log.WithId(EventId::ServerRelaunched).empty()) << Described(wt::ReadLoggedEvents());
  EXPECT_EQ(g.ServerPids().size(), 1u);

  // In the same run, 0 seconds: terminated at once, as without the console.
  gt::SetKey(g.Dir() + kSettingsFileName, kKeyQuitWaitSeconds, "0");
  gt::SetKey(g.Dir() + kSettingsFileName, kKeyStartServer, "1");
  const DWORD second = Serving(g, 2);
  ASSERT_NE(second, 0u) << g.ServerPids().size() << " launches; " << Described(wt::ReadLoggedEvents());
  wt::Watched two(second);
  const Ended at = SwitchOff(g, two);
  ASSERT_TRUE(at.ended);
  EXPECT_TRUE(wt::LinesOf(g.Dir() + "END.LOG", second).empty());
  EXPECT_TRUE(wt::LinesOf(g.Dir() + "COMMANDS.LOG", second).empty());
  printf("关闭等待秒数=0: switch-off edit to the server's end %lu ms\n", at.ms);
}

TEST(GracefulEnd, AServerThatIgnoresQuitIsTerminatedOnceTheWaitIsOver) {
  wt::GuardedServer g("graceful_ignored", {wt::Key(kKeyConsole, "1"), wt::Key(kKeyQuitWaitSeconds, "3")});
  wt::WriteFile(g.Dir() + "QUIT.TXT", "ignore");
  ASSERT_TRUE(g.Install());
  const DWORD first = Serving(g, 1);
  ASSERT_NE(first, 0u);
  wt::Watched one(first);

  const Ended e = SwitchOff(g, one);
  ASSERT_TRUE(e.ended);
  EXPECT_GE(e.ms, 2500u) << "terminated before its wait was over";
  EXPECT_EQ(one.ExitCode(), 0u);
  EXPECT_EQ(wt::LinesOf(g.Dir() + "COMMANDS.LOG", first), std::vector<std::string>{"line=quit"});
  EXPECT_TRUE(wt::LinesOf(g.Dir() + "END.LOG", first).empty());
  printf("ignored quit: switch-off edit to the termination %lu ms\n", e.ms);
}

TEST(GracefulEnd, TheRemoteConsoleWithTheRightPasswordEndsTheServerByQuit) {
  wt::LogSince log;
  wt::GuardedServer g("graceful_rcon", {wt::Key(kKeyRconPassword, "right-one"), wt::Key(kKeyQuitWaitSeconds, "3")});
  wt::WriteFile(g.Dir() + "RCON.TXT", "right-one");
  ASSERT_TRUE(g.Install());
  const DWORD first = Serving(g, 1);
  ASSERT_NE(first, 0u);
  wt::Watched one(first);
  const Ended right = SwitchOff(g, one);
  ASSERT_TRUE(right.ended);
  EXPECT_EQ(wt::LinesOf(g.Dir() + "END.LOG", first), std::vector<std::string>{"end=quit|via=rcon"})
      << wt::ReadFile(g.Dir() + "RCON.LOG");
  EXPECT_EQ(wt::LinesOf(g.Dir() + "RCON.LOG", first),
            (std::vector<std::string>{"got=challenge", "got=rcon|password=good|command=quit"}));
  for (const wt::LoggedEvent& e : wt::ReadLoggedEvents())
    for (const std::string& s : e.strings) EXPECT_EQ(s.find("right-one"), std::string::npos) << s;
}

// A server whose password is another than the guardian's: refused once,
// then terminated after the wait. A server of its own from its first launch.
TEST(GracefulEnd, TheRemoteConsoleWithAWrongPasswordIsRefusedOnceAndTheServerTerminated) {
  wt::LogSince log;
  wt::GuardedServer g("graceful_rcon_wrong", {wt::Key(kKeyRconPassword, "right-one"), wt::Key(kKeyQuitWaitSeconds, "3")});
  wt::WriteFile(g.Dir() + "RCON.TXT", "another");
  ASSERT_TRUE(g.Install());
  const DWORD second = Serving(g, 1);
  ASSERT_NE(second, 0u) << g.ServerPids().size() << " launches; " << Described(wt::ReadLoggedEvents());
  wt::Watched two(second);
  const Ended wrong = SwitchOff(g, two);
  ASSERT_TRUE(wrong.ended);
  EXPECT_GE(wrong.ms, 2500u);
  EXPECT_TRUE(wt::LinesOf(g.Dir() + "END.LOG", second).empty());
  EXPECT_EQ(wt::LinesOf(g.Dir() + "RCON.LOG", second),
            (std::vector<std::string>{"got=challenge", "got=rcon|password=bad|command=quit"}));
  std::vector<wt::LoggedEvent> failed;
  wt::WaitFor([&] { return !(failed = log.WithId(EventId::RemoteConsoleFailed)).empty(); }, 60000);
  ASSERT_EQ(failed.size(), 1u) << Described(wt::ReadLoggedEvents());
  EXPECT_EQ(failed[0].strings, std::vector<std::string>{"Bad rcon_password"});
  for (const wt::LoggedEvent& e : wt::ReadLoggedEvents())
    for (const std::string& s : e.strings) EXPECT_EQ(s.find("right-one"), std::string::npos) << s;
}

}  // namespace

namespace {

// The shutdown control as the system sends it. The service manager takes
// no shutdown from a program (sc has no such verb, and Windows refuses the
// code from ControlService); Wine's passes the control on. What was sent,
// and what the manager answered, is printed.
bool SendShutdown(DWORD& answered) {
  zn::ServiceHandle scm(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  zn::ServiceHandle s(OpenServiceA(scm.get(), kServiceName, SERVICE_ALL_ACCESS));
  if (!s) return false;
  SERVICE_STATUS st{};
  for (DWORD control : {DWORD{SERVICE_CONTROL_PRESHUTDOWN}, DWORD{SERVICE_CONTROL_SHUTDOWN}}) {
    const bool sent = ControlService(s.get(), control, &st);
    answered = sent ? 0 : GetLastError();
    printf("control %lu: %s (%lu)\n", control, sent ? "sent" : "refused", answered);
    if (sent) return true;
  }
  return false;
}

TEST(GracefulEnd, AShutdownEndsTheServerByQuitBeforeTheGuardianGoes) {
  wt::LogSince log;
  wt::GuardedServer g("graceful_shutdown", {wt::Key(kKeyConsole, "1")});
  wt::WriteFile(g.Dir() + "QUIT.TXT", "1500");
  ASSERT_TRUE(g.Install());
  const DWORD first = Serving(g, 1);
  ASSERT_NE(first, 0u);
  wt::Watched one(first);
  DWORD answered = 0;
  // Wine's manager refuses both codes from a program (87), as Windows does,
  // and its wineboot --end-session ends the server's process without telling
  // the service anything: then this case has nothing to drive.
  if (!SendShutdown(answered)) GTEST_SKIP() << "the service manager sends no shutdown control: " << answered;
  ASSERT_TRUE(one.WaitEnd(30000)) << "the server outlived the shutdown";
  EXPECT_EQ(wt::LinesOf(g.Dir() + "END.LOG", first), std::vector<std::string>{"end=quit|via=console"});
  ASSERT_TRUE(wt::WaitFor([] { return gt::ServiceState() == SERVICE_STOPPED; }, 30000)) << gt::ServiceState();
  std::vector<wt::LoggedEvent> ended;
  wt::WaitFor([&] { return !(ended = log.WithId(EventId::ShutdownEnding)).empty(); }, 60000);
  ASSERT_EQ(ended.size(), 1u) << Described(wt::ReadLoggedEvents());
  EXPECT_EQ(ended[0].strings, (std::vector<std::string>{std::to_string(first), "quit"}));
  EXPECT_TRUE(log.WithId(EventId::ServerRelaunched).empty()) << Described(wt::ReadLoggedEvents());
}

}  // namespace

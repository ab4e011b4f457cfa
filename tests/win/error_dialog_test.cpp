// A server held up by its own fatal-error box, end to end: the real
// Zenthrop.exe installed as a service over the stand-in, which shows the box
// as the real server does and ends only once the box is closed.
#include <gtest/gtest.h>

#include "record/EventRecord.h"
#include "support/ErrorBoxes.h"
#include "support/EventLogReader.h"
#include "support/GuardedServer.h"

using namespace zn;

namespace {

// GBK, as the real server's text would be on a Chinese system.
const std::string kFatalText = "Host_Error: Couldn't load map maps/de_nowhere.bsp\r\n地图加载失败";

std::string Describe(const std::vector<wt::LoggedEvent>& events) {
  std::string out;
  for (const auto& e : events) {
    for (const auto& s : e.strings) out += " [" + s + "]";
    out += "\n";
  }
  return out;
}

TEST(ErrorDialog, AFatalBoxIsRecordedAndTheServerRunsAgainOnce) {
  wt::LogSince log;
  wt::GuardedServer g("dialog_fatal", {});
  wt::WriteFile(g.Dir() + "FATAL.TXT", kFatalText);
  ASSERT_TRUE(g.Install());
  const DWORD first = g.WaitForLaunch(1, 60000);
  ASSERT_NE(first, 0u);
  wt::Watched held(first);
  ULONGLONG boxSeen = 0;
  ASSERT_NE(wt::WaitForBoxOf(first, 10000, &boxSeen), nullptr);
  // The next server starts well.
  DeleteFileA((g.Dir() + "FATAL.TXT").c_str());

  ULONGLONG secondSeen = 0;
  ASSERT_TRUE(wt::WaitFor([&] { return g.ServerPids().size() >= 2; }, 60000)) << "never started again";
  secondSeen = GetTickCount64();
  const ULONGLONG took = secondSeen - boxSeen;
  printf("box seen to the next server's start: %llu ms\n", took);
  // 5 s up, then one tick and the launch; the guardian may have seen the box
  // a moment before the test did. The bound above only tells this watch from
  // anything slower (the hang check's grace is minutes): a loaded machine
  // stretches ticks and launches, so the exact delay is the benchmark's.
  EXPECT_GE(took, 4500u);
  EXPECT_LE(took, 5000u + 5000u);
  // Ended as the switch-off ends a server.
  ASSERT_TRUE(held.WaitEnd(1000));
  EXPECT_EQ(held.ExitCode(), 0u);

  std::vector<wt::LoggedEvent> entries;
  ASSERT_TRUE(wt::WaitFor([&] { return !(entries = log.WithId(EventId::ServerHeldUpByDialog)).empty(); }, 60000));
  EXPECT_EQ(entries[0].type, EVENTLOG_WARNING_TYPE);
  EXPECT_EQ(entries[0].strings, (std::vector<std::string>{std::to_string(first), wt::kFatalCaption, kFatalText, " "}));
  // Its one entry: the server the guardian ended is no unexpected end.
  std::vector<wt::LoggedEvent> ended = log.WithId(EventId::ServerRelaunched);
  EXPECT_TRUE(ended.empty()) << Describe(ended);

  // Exactly once: the second server runs on, and nothing more is recorded.
  Sleep(3000);
  EXPECT_EQ(g.ServerPids().size(), 2u);
  EXPECT_TRUE(wt::Watched(g.ServerPids()[1]).Running());
  EXPECT_EQ(log.WithId(EventId::ServerHeldUpByDialog).size(), 1u) << Describe(log.WithId(EventId::ServerHeldUpByDialog));
  EXPECT_TRUE(log.WithId(EventId::ServerNotAnswering).empty());
}

// A box that closes itself after a second is no concern of the guardian's:
// the server it belonged to ends by itself (-1), and is started again as any
// server that ends, with nothing said of a box.
TEST(ErrorDialog, APassingBoxIsLeftAlone) {
  wt::LogSince log;
  wt::GuardedServer g("dialog_passing", {});
  wt::WriteFile(g.Dir() + "FATAL.TXT", "only for a moment");
  wt::WriteFile(g.Dir() + "PASSING.TXT", "");
  ASSERT_TRUE(g.Install());
  const DWORD first = g.WaitForLaunch(1, 60000);
  ASSERT_NE(first, 0u);
  wt::Watched passing(first);
  ASSERT_NE(wt::WaitForBoxOf(first, 10000), nullptr);
  DeleteFileA((g.Dir() + "FATAL.TXT").c_str());
  ASSERT_TRUE(passing.WaitEnd(5000));
  EXPECT_EQ(passing.ExitCode(), static_cast<DWORD>(-1)) << "closed by the guardian, not by itself";

  ASSERT_NE(g.WaitForLaunch(2, 60000), 0u);
  Sleep(6000);
  EXPECT_EQ(g.ServerPids().size(), 2u);
  EXPECT_TRUE(log.WithId(EventId::ServerHeldUpByDialog).empty());
  std::vector<wt::LoggedEvent> ended = log.WithId(EventId::ServerRelaunched);
  ASSERT_EQ(ended.size(), 1u) << Describe(ended);
  EXPECT_EQ(ended[0].strings[0], "4294967295 (0xFFFFFFFF)");
}

// With the key 0 a held-up server is left as it is; set to 1 by hand, the
// next read sees it and the box counts from then.
TEST(ErrorDialog, SwitchedOffTheHeldUpServerIsLeftAlone) {
  wt::LogSince log;
  wt::GuardedServer g("dialog_off", {wt::Key(kKeyErrorDialogCheck, "0")});
  wt::WriteFile(g.Dir() + "FATAL.TXT", kFatalText);
  ASSERT_TRUE(g.Install());
  // Install rewrites the six keys; this one stays as written.
  EXPECT_NE(wt::ReadFile(g.Dir() + kSettingsFileName).find(wt::Key(kKeyErrorDialogCheck, "0") + "\r\n"),
            std::string::npos);
  const DWORD first = g.WaitForLaunch(1, 60000);
  ASSERT_NE(first, 0u);
  wt::Watched held(first);
  const HWND box = wt::WaitForBoxOf(first, 10000);
  ASSERT_NE(box, nullptr);
  Sleep(8000);
  EXPECT_TRUE(held.Running());
  EXPECT_TRUE(IsWindow(box));
  EXPECT_EQ(g.ServerPids().size(), 1u);
  EXPECT_TRUE(log.WithId(EventId::ServerHeldUpByDialog).empty());

  DeleteFileA((g.Dir() + "FATAL.TXT").c_str());
  gt::SetKey(g.Dir() + kSettingsFileName, kKeyErrorDialogCheck, "1");
  const ULONGLONG switchedOn = GetTickCount64();
  ASSERT_TRUE(held.WaitEnd(10000));
  const ULONGLONG took = GetTickCount64() - switchedOn;
  EXPECT_GE(took, 4000u) << "the box counted from before the key was set";
  EXPECT_EQ(held.ExitCode(), 0u);
  ASSERT_NE(g.WaitForLaunch(2, 60000), 0u);
  ASSERT_TRUE(wt::WaitFor([&] { return log.WithId(EventId::ServerHeldUpByDialog).size() == 1; }, 60000));
}

}  // namespace

// A server whose own main window is an ordinary dialog with a label of id -1
// and an edit field, under a default install (no key for the watch): it is
// no message box, and the server runs 20 s without a single restart.
TEST(ErrorDialogOrdinary, AServerWhoseWindowIsADialogIsNeverRestarted) {
  wt::LogSince log;
  wt::GuardedServer g("dialog_ordinary", {});
  wt::WriteFile(g.Dir() + "DIALOG.TXT", "Stand-in server console");
  ASSERT_TRUE(g.Install());
  EXPECT_EQ(wt::ReadFile(g.Dir() + kSettingsFileName).find(kKeyErrorDialogCheck), std::string::npos);
  const DWORD first = g.WaitForLaunch(1, 60000);
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(wt::WaitFor([&] { return wt::ReadFile(g.Dir() + "BOX.LOG").find("|shown=dialog|") != std::string::npos; },
                          60000));
  wt::Watched server(first);
  Sleep(20000);
  EXPECT_TRUE(server.Running());
  EXPECT_EQ(g.ServerPids().size(), 1u);
  EXPECT_TRUE(log.WithId(EventId::ServerHeldUpByDialog).empty()) << Describe(log.WithId(EventId::ServerHeldUpByDialog));
  EXPECT_TRUE(log.WithId(EventId::ServerRelaunched).empty());
}

// What the guardian must never touch, end to end: a window of the server's
// own that is no message box, and a box captioned as the server's fatal error
// shown by other processes in the same prefix (another stand-in, this test).
#include <gtest/gtest.h>

#include "record/EventRecord.h"
#include "support/ErrorBoxes.h"
#include "support/EventLogReader.h"
#include "support/GuardedServer.h"

using namespace zn;

namespace {

TEST(ErrorDialogAlone, TheServersOrdinaryWindowIsLeftAlone) {
  wt::LogSince log;
  wt::GuardedServer g("dialog_window", {});
  wt::WriteFile(g.Dir() + "WINDOW.TXT", "status: all well");
  ASSERT_TRUE(g.Install());
  const DWORD server = g.WaitForLaunch(1, 60000);
  ASSERT_NE(server, 0u);
  ASSERT_TRUE(wt::WaitFor([&] { return wt::ReadFile(g.Dir() + "BOX.LOG").find("|shown=window|") != std::string::npos; },
                          60000));
  HWND window = nullptr;
  for (HWND w : wt::WindowsOf(server))
    if (wt::WindowText(w) == wt::kFatalCaption) window = w;
  ASSERT_NE(window, nullptr);
  Sleep(7000);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(wt::WindowText(GetDlgItem(window, 100)), "status: all well");
  EXPECT_TRUE(wt::Watched(server).Running());
  EXPECT_EQ(g.ServerPids().size(), 1u);
  EXPECT_TRUE(log.WithId(EventId::ServerHeldUpByDialog).empty());
}

// Two boxes with the fatal caption, neither the guarded server's: one of a
// stand-in started by hand from another folder (the same program name), one
// of this test. Neither is closed, neither process ended, nothing recorded.
TEST(ErrorDialogAlone, BoxesOfOtherProcessesAreNeverTouched) {
  wt::LogSince log;
  const std::string other = wt::MakeFolder("dialog_other_server");
  wt::InstallProgram(other);
  wt::WriteFile(other + "FATAL.TXT", "not the guarded one");
  wt::StandInByHand stranger(other);
  const wt::OwnBox own(wt::kFatalCaption, "the test's own");

  wt::GuardedServer g("dialog_others", {});
  ASSERT_TRUE(g.Install());
  const DWORD server = g.WaitForLaunch(1, 60000);
  ASSERT_NE(server, 0u);
  const HWND strangersBox = wt::WaitForBoxOf(stranger.p.pid, 10000);
  const HWND ownBox = wt::WaitForBoxOf(GetCurrentProcessId(), 10000);
  ASSERT_NE(strangersBox, nullptr);
  ASSERT_NE(ownBox, nullptr);
  Sleep(7000);
  EXPECT_TRUE(IsWindow(strangersBox));
  EXPECT_TRUE(IsWindow(ownBox));
  EXPECT_EQ(stranger.p.Wait(0), static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_TRUE(wt::Watched(server).Running());
  EXPECT_EQ(g.ServerPids().size(), 1u);
  EXPECT_TRUE(log.WithId(EventId::ServerHeldUpByDialog).empty());
}

}  // namespace

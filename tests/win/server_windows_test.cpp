// The platform's lister of a server's message boxes against real windows: a
// real message box, the stand-in's fatal box, and the windows that are no
// message box (a dialog-class window of its own, its main window).
#include <gtest/gtest.h>

#include "dialog/ServerWindows_win.h"
#include "support/ErrorBoxes.h"

using namespace zn;

namespace {

using wt::kFatalCaption;

TEST(ServerWindows, ARealMessageBoxIsListedWithItsCaptionAndText) {
  wt::OwnBox box(kFatalCaption, "Could not load library client\r\nsecond line 中文");
  ASSERT_NE(wt::WaitForMessageBox(GetCurrentProcessId(), kFatalCaption, 5000), nullptr);
  WinServerWindows windows;
  const std::vector<TopWindow> found = windows.Of(GetCurrentProcessId());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].pid, GetCurrentProcessId());
  EXPECT_EQ(found[0].className, kDialogClass);
  EXPECT_TRUE(found[0].hasBoxText);
  EXPECT_EQ(found[0].caption, kFatalCaption);
  EXPECT_EQ(found[0].text, "Could not load library client\r\nsecond line 中文");
  // Another process's list holds none of this one's windows.
  EXPECT_TRUE(windows.Of(GetCurrentProcessId() + 4).empty());
  EXPECT_TRUE(windows.Of(0).empty());
}

// The stand-in as a held-up server and as one with a window that only looks
// like a box.
TEST(ServerWindows, TheStandInsFatalBoxAndNothingElseOfIt) {
  const std::string dir = wt::MakeFolder("server_windows");
  wt::InstallProgram(dir);
  wt::WriteFile(dir + "WINDOW.TXT", "only a window");
  wt::StandInByHand byHand(dir);
  wt::Process& server = byHand.p;
  ASSERT_TRUE(wt::WaitFor([&] { return wt::ReadFile(dir + "BOX.LOG").find("|shown=window|") != std::string::npos; },
                          10000));
  WinServerWindows windows;
  Sleep(300);
  ASSERT_GE(wt::WindowsOf(server.pid).size(), 2u);  // its main window and the dialog-class one
  EXPECT_TRUE(windows.Of(server.pid).empty());

  wt::WriteFile(dir + "FATAL.TXT", "Host_Error: PF_precache_model_I: Model 'models/x.mdl' failed to load");
  ASSERT_TRUE(wt::WaitFor([&] { return windows.Of(server.pid).size() == 1; }, 5000));
  const TopWindow box = windows.Of(server.pid)[0];
  EXPECT_EQ(box.caption, kFatalCaption);
  EXPECT_EQ(box.text, "Host_Error: PF_precache_model_I: Model 'models/x.mdl' failed to load");
  // Closed by somebody: the server ends with -1, as the real one does.
  wt::CloseMessageBox(reinterpret_cast<HWND>(box.id));
  EXPECT_EQ(server.Wait(5000), static_cast<DWORD>(-1));
}

}  // namespace

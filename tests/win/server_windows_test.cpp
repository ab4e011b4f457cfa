// The platform's lister of a server's message boxes against real windows: a
// real message box, the stand-in's fatal box, and the windows that are no
// message box (a dialog-class window of its own, its main window).
#include <gtest/gtest.h>

#include <set>

#include "dialog/ServerWindows_win.h"
#include "framework/CommandLine.h"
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
  EXPECT_TRUE(IsMessageBoxOf(found[0], GetCurrentProcessId()));
  EXPECT_EQ(found[0].caption, kFatalCaption);
  EXPECT_EQ(found[0].text, "Could not load library client\r\nsecond line 中文");
  // Another process's list holds none of this one's windows.
  EXPECT_TRUE(windows.Of(GetCurrentProcessId() + 4).empty());
  EXPECT_TRUE(windows.Of(0).empty());
}

// A real message box of every type and icon, read by the lister whole and
// judged by the rule: each is a box, its controls as the rule expects them.
TEST(ServerWindows, EveryTypeAndIconOfARealMessageBoxIsABox) {
  struct Type {
    UINT flag;
    std::set<uint16_t> buttons;
  };
  const Type types[] = {{MB_OK, {IDOK}},
                        {MB_OKCANCEL, {IDOK, IDCANCEL}},
                        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}},
                        {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}},
                        {MB_YESNO, {IDYES, IDNO}},
                        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}},
                        {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}},
                        {MB_OK | MB_HELP, {IDOK, IDHELP}}};
  const UINT icons[] = {0, MB_ICONERROR, MB_ICONQUESTION, MB_ICONWARNING, MB_ICONINFORMATION};
  const DWORD self = GetCurrentProcessId();
  for (const Type& type : types)
    for (UINT icon : icons) {
      SCOPED_TRACE("type " + std::to_string(type.flag) + " icon " + std::to_string(icon));
      wt::OwnBox box("Box", "text of the box", type.flag | icon);
      ASSERT_NE(wt::WaitForMessageBox(self, "Box", 5000), nullptr);
      const std::vector<TopWindow> read = DialogWindowsOf(self);
      ASSERT_EQ(read.size(), 1u);
      std::set<uint16_t> buttons;
      int texts = 0, icons = 0;
      for (const ChildControl& c : read[0].controls) {
        if (lstrcmpiA(c.className.c_str(), "Button") == 0) buttons.insert(c.id);
        if (lstrcmpiA(c.className.c_str(), "Static") == 0 && (c.style & SS_TYPEMASK) == SS_ICON) ++icons;
        if (lstrcmpiA(c.className.c_str(), "Static") == 0 && c.id == kBoxTextId) ++texts;
      }
      std::string seen;
      for (const ChildControl& c : read[0].controls)
        seen += c.className + ":" + std::to_string(c.id) + ":" + std::to_string(c.style) + " ";
      EXPECT_EQ(buttons, type.buttons) << seen;
      EXPECT_EQ(texts, 1) << seen;
      // Without an icon the platform may keep its icon static, empty (Wine does).
      if (icon)
        EXPECT_EQ(icons, 1) << seen;
      else
        EXPECT_LE(icons, 1) << seen;
      EXPECT_EQ(read[0].text, "text of the box");
      EXPECT_TRUE(IsMessageBoxOf(read[0], self)) << seen;
      EXPECT_EQ(WinServerWindows().Of(self).size(), 1u) << seen;
    }
}

// The stand-in whose main window is an ordinary dialog with a label of the
// box's text id and an edit field: read, judged no box, never listed.
TEST(ServerWindows, TheStandInsDialogWindowIsNoBox) {
  const std::string dir = wt::MakeFolder("server_windows_dialog");
  wt::InstallProgram(dir);
  wt::WriteFile(dir + "DIALOG.TXT", "Server console");
  wt::StandInByHand byHand(dir);
  ASSERT_TRUE(wt::WaitFor([&] { return wt::ReadFile(dir + "BOX.LOG").find("|shown=dialog|") != std::string::npos; },
                          60000));
  const std::vector<TopWindow> read = DialogWindowsOf(byHand.p.pid);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].text, "Server console");
  ASSERT_EQ(read[0].controls.size(), 3u);
  EXPECT_EQ(read[0].controls[0].id, kBoxTextId);
  EXPECT_EQ(AsciiUpper(read[0].controls[1].className), "EDIT");
  EXPECT_FALSE(IsMessageBoxOf(read[0], byHand.p.pid));
  EXPECT_TRUE(WinServerWindows().Of(byHand.p.pid).empty());
}

// The stand-in as a held-up server and as one with a window that only looks
// like a box.
TEST(ServerWindows, TheStandInsFatalBoxAndNothingElseOfIt) {
  const std::string dir = wt::MakeFolder("server_windows");
  wt::InstallProgram(dir);
  wt::WriteFile(dir + "WINDOW.TXT", "only a window");
  wt::StandInByHand byHand(dir);
  wt::Process& server = byHand.p;
  // A stand-in started on a loaded machine can take its seconds to show it.
  ASSERT_TRUE(wt::WaitFor([&] { return wt::ReadFile(dir + "BOX.LOG").find("|shown=window|") != std::string::npos; },
                          60000));
  WinServerWindows windows;
  Sleep(300);
  ASSERT_GE(wt::WindowsOf(server.pid).size(), 2u);  // its main window and the dialog-class one
  EXPECT_TRUE(windows.Of(server.pid).empty());

  wt::WriteFile(dir + "FATAL.TXT", "Host_Error: PF_precache_model_I: Model 'models/x.mdl' failed to load");
  ASSERT_TRUE(wt::WaitFor([&] { return windows.Of(server.pid).size() == 1; }, 60000));
  const TopWindow box = windows.Of(server.pid)[0];
  EXPECT_EQ(box.caption, kFatalCaption);
  EXPECT_EQ(box.text, "Host_Error: PF_precache_model_I: Model 'models/x.mdl' failed to load");
  // Closed by somebody: the server ends with -1, as the real one does.
  wt::CloseMessageBox(reinterpret_cast<HWND>(box.id));
  EXPECT_EQ(server.Wait(5000), static_cast<DWORD>(-1));
}

}  // namespace

// The configuration window's system-menu item: one more entry after the
// system's own, and the viewer of the same copy when it is chosen.
#include <gtest/gtest.h>

#include "support/WindowDriver.h"
#include "window/Main.h"
#include "window/ConsoleView.h"

using namespace zn;

namespace {

// Top-level windows of any process with this caption.
HWND AnyWindowCaptioned(const std::string& caption, DWORD notPid) {
  struct Ctx {
    const std::string* caption;
    DWORD notPid;
    HWND found;
  } ctx{&caption, notPid, nullptr};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(p);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid != c->notPid && IsWindowVisible(w) && wt::WindowText(w) == *c->caption) {
          c->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&ctx));
  return ctx.found;
}

// The window built in this process, where its system menu can be read
// (another process's cannot, under Wine).
struct FormMenu {
  TfMain form;
  HMENU menu = GetSystemMenu(form.Handle, FALSE);
  ~FormMenu() {
    DestroyWindow(form.Handle);
    DestroyWindow(form.AppHandle);
  }
};

TEST(ConsoleMenu, OneItemAfterTheSystemsOwn) {
  FormMenu f;
  HMENU menu = f.menu;
  ASSERT_NE(menu, nullptr);
  const int n = GetMenuItemCount(menu);
  ASSERT_GE(n, 2);
  char text[128] = {};
  ASSERT_GT(GetMenuStringA(menu, kConsoleMenuCommand, text, sizeof text, MF_BYCOMMAND), 0);
  EXPECT_STREQ(text, kConsoleMenuText);
  // Last, after a separator: the system's own items keep their places.
  EXPECT_EQ(GetMenuItemID(menu, n - 1), kConsoleMenuCommand);
  MENUITEMINFOA sep{};
  sep.cbSize = sizeof sep;
  sep.fMask = MIIM_FTYPE;
  ASSERT_TRUE(GetMenuItemInfoA(menu, n - 2, TRUE, &sep));
  EXPECT_TRUE(sep.fType & MFT_SEPARATOR);
}

// The letter after "&" in a menu text, upper case; 0 for none.
char Mnemonic(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(toupper(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

// A letter no other item of the menu has: pressed in the open menu, it
// chooses the viewer and nothing else (with 关闭's C it closed the window).
TEST(ConsoleMenu, ItsLetterIsItsOwn) {
  const char own = Mnemonic(kConsoleMenuText);
  ASSERT_NE(own, 0);
  FormMenu f;
  const HMENU menu = f.menu;
  ASSERT_NE(menu, nullptr);
  int others = 0;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (GetMenuItemID(menu, i) == kConsoleMenuCommand) continue;
    char text[256] = {};
    if (GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION) <= 0) continue;  // a separator
    ++others;
    EXPECT_NE(Mnemonic(text), own) << text;
  }
  EXPECT_GE(others, 1);  // the system's own items were read
}

TEST(ConsoleMenu, TheItemOpensTheViewerOfTheSameCopy) {
  wt::Window w("console_menu");
  ASSERT_NE(w.form, nullptr);
  PostMessageA(w.form, WM_SYSCOMMAND, kConsoleMenuCommand, 0);
  HWND viewer = nullptr;
  ASSERT_TRUE(wt::WaitFor([&] { return (viewer = AnyWindowCaptioned(ConsoleCaption(0), w.process.pid)) != nullptr; },
                          60000));
  // Not installed, so it says so; the configuration window stays as it was.
  HWND status = GetDlgItem(viewer, ConsoleControlId(ConsoleControl::Status));
  EXPECT_TRUE(wt::WaitFor([&] { return wt::WindowText(status) == ViewerNote(ViewerFault::NotInstalled); }, 60000))
      << wt::WindowText(status);
  EXPECT_TRUE(IsWindowVisible(w.form));
  DWORD viewerPid = 0;
  GetWindowThreadProcessId(viewer, &viewerPid);
  PostMessageA(viewer, WM_CLOSE, 0, 0);
  zn::KernelHandle p(OpenProcess(SYNCHRONIZE, FALSE, viewerPid));
  EXPECT_TRUE(p && WaitForSingleObject(p.get(), 5000) == WAIT_OBJECT_0);
}

}  // namespace

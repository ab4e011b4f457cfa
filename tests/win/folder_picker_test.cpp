// "..." opens the platform's folder picker in the real window under Wine.
// The picker is driven through its own tree control; the program's
// presence test and field update run as they do for an operator.
#include <gtest/gtest.h>

#include "settings/ServerCFG.h"
#include "support/WindowDriver.h"
#include "window/Layout.h"

using namespace zn;
using wt::FolderPicker;
using wt::Window;

namespace {

const char kPrompt[] = "请选择CS服务器所在文件夹";

FolderPicker Open(const Window& w) {
  w.Click(ControlId::SelectPath);
  return FolderPicker::Wait(w.process.pid, kPrompt);
}

TEST(FolderPicker, OpensOnTheCurrentFolderOnlyWhenItExistsAndCancelChangesNothing) {
  Window w("pick_open");
  ASSERT_TRUE(w.form);
  HWND app = GetWindow(w.form, GW_OWNER);

  // The start folder (the program's own, from the defaults) is preselected;
  // every other window of the program is disabled while the picker is open.
  FolderPicker p = Open(w);
  ASSERT_TRUE(p.dialog) << "no picker with the prompt";
  EXPECT_EQ(GetWindow(p.dialog, GW_OWNER), app);
  EXPECT_EQ(p.SettledSelection(), "pick_open");
  EXPECT_FALSE(IsWindowEnabled(w.form));
  EXPECT_FALSE(IsWindowEnabled(app));
  p.Cancel();
  ASSERT_TRUE(p.WaitClosed());
  EXPECT_TRUE(wt::WaitFor([&] { return IsWindowEnabled(w.form) && IsWindowEnabled(app); }, 60000));
  EXPECT_TRUE(w.WaitFocus(ControlId::StartServer));  // the form is active again, focus where it was
  EXPECT_EQ(w.Text(ControlId::CSSPath), w.folder);
  EXPECT_FALSE(w.WaitMessageBox(300));

  // What the picker shows when it is left to itself.
  w.SetText(ControlId::CSSPath, "");
  p = Open(w);
  ASSERT_TRUE(p.dialog);
  const std::string unselected = p.SettledSelection();
  p.Cancel();
  ASSERT_TRUE(p.WaitClosed());
  EXPECT_NE(unselected, "pick_open");

  // A folder that does not exist, and a file, preselect nothing, not even
  // the part of the path that does exist.
  for (std::string start : {w.folder + "gone\\deeper", w.folder + "HLDS.EXE"}) {
    w.SetText(ControlId::CSSPath, start);
    p = Open(w);
    ASSERT_TRUE(p.dialog) << start;
    EXPECT_EQ(p.SettledSelection(), unselected) << start;
    p.Cancel();
    ASSERT_TRUE(p.WaitClosed());
    EXPECT_EQ(w.Text(ControlId::CSSPath), start);
  }
  EXPECT_FALSE(wt::FileExists(w.folder + kSettingsFileName));
  EXPECT_EQ(w.Close(), 0u);
}

// A click of the left mouse button in the middle of the control: the two
// messages the mouse gives it. (Input injected with SendInput under Wine
// loses a press now and then, so the messages go to the control directly.)
void MouseClick(HWND control) {
  RECT r;
  GetClientRect(control, &r);
  const LPARAM middle = MAKELPARAM(r.right / 2, r.bottom / 2);
  PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, middle);
  PostMessageA(control, WM_LBUTTONUP, 0, middle);
}

TEST(FolderPicker, TheSpeedButtonLeavesTheFocusWhereItWas) {
  Window w("pick_focus");
  ASSERT_TRUE(w.form);
  HWND button = w.Control(ControlId::SelectPath);
  EXPECT_FALSE(GetWindowLongA(button, GWL_STYLE) & WS_TABSTOP);

  struct Case {
    ControlId focus;
    bool mouse;  // else BM_CLICK, as the tests' Click sends it
  };
  for (Case c : {Case{ControlId::StartServer, true}, Case{ControlId::CSSPath, true}, Case{ControlId::CSSParam, false},
                 Case{ControlId::HideServerWindow, false}}) {
    SCOPED_TRACE(Control(c.focus).name);
    SendMessageA(w.form, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(w.Control(c.focus)), TRUE);
    ASSERT_TRUE(w.WaitFocus(c.focus));
    if (c.mouse)
      MouseClick(button);
    else
      wt::Click(button);
    FolderPicker p = FolderPicker::Wait(w.process.pid, kPrompt);
    ASSERT_TRUE(p.dialog) << "the click opened no picker";
    p.Cancel();
    ASSERT_TRUE(p.WaitClosed());
    EXPECT_TRUE(w.WaitFocus(c.focus)) << "focus went to " << wt::WindowText(w.Focus());
    EXPECT_FALSE(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED);  // it came up again

    // Enter goes to the focused control, not to the picker's button.
    w.Key(VK_RETURN);
    EXPECT_FALSE(FolderPicker::Wait(w.process.pid, kPrompt, 1000).dialog);
    EXPECT_TRUE(w.WaitFocus(c.focus));

    // Handed the focus, it gives it back.
    SendMessageA(w.form, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
    EXPECT_EQ(w.Focus(), w.Control(c.focus)) << "focus went to " << wt::WindowText(w.Focus());
  }

  EXPECT_EQ(w.Close(), 0u);
}

// No control of the group carries WS_GROUP, so the arrow keys walk every
// enabled control of the window in turn, wrapping round; an edit keeps them
// for its caret. Each press must move the focus on past "...", never onto
// it, never leaving it drawn as the default button, and never stay where it
// was; a Space and an Enter where a walk ends then open no picker.
TEST(FolderPicker, TheArrowKeysWalkPastTheSpeedButton) {
  Window w("pick_arrows");
  ASSERT_TRUE(w.form);
  HWND button = w.Control(ControlId::SelectPath);
  auto name = [&](HWND h) -> std::string {
    for (const ControlSpec& c : Controls())
      if (w.Control(c.id) == h) return c.name;
    return wt::WindowText(h);
  };

  for (ControlId start : {ControlId::bSave, ControlId::HideServerWindow, ControlId::AutoRetray, ControlId::StartServer,
                          ControlId::CSSPath, ControlId::CSSParam})
    for (WPARAM key : {VK_DOWN, VK_RIGHT, VK_UP, VK_LEFT}) {
      SendMessageA(w.form, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(w.Control(start)), TRUE);
      ASSERT_TRUE(w.WaitFocus(start));
      std::string walk = Control(start).name;
      SCOPED_TRACE(testing::Message() << walk << ", key " << key);
      for (int press = 0; press < 8; ++press) {
        HWND from = w.Focus();
        const bool keepsArrows = SendMessageA(from, WM_GETDLGCODE, key, 0) & DLGC_WANTARROWS;
        w.Key(key);
        const bool moved = wt::WaitFor([&] { return w.Focus() != from; }, keepsArrows ? 200 : 3000);
        SendMessageA(w.form, WM_NULL, 0, 0);  // handled only once the press is: the focus has settled
        walk += " > " + name(w.Focus());
        EXPECT_NE(GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON) << "the default: " << walk;
        if (w.Focus() == button) {
          ADD_FAILURE() << "the focus is on \"...\": " << walk;
          break;
        }
        if (keepsArrows) {
          EXPECT_FALSE(moved) << walk;
          break;
        }
        EXPECT_TRUE(moved) << "the focus stayed: " << walk;
      }
      if (w.Focus() == button) continue;  // a Space would open the picker that the walk already failed for
      w.Key(VK_SPACE);
      w.Key(VK_RETURN);
      FolderPicker p = FolderPicker::Wait(w.process.pid, kPrompt, 300);
      EXPECT_FALSE(p.dialog) << "a picker opened after " << walk;
      if (p.dialog) {
        p.Cancel();
        ASSERT_TRUE(p.WaitClosed());
      }
    }
  EXPECT_FALSE(FolderPicker::Wait(w.process.pid, kPrompt, 1000).dialog);
  EXPECT_FALSE(w.WaitMessageBox(300));
  EXPECT_EQ(w.Close(), 0u);
}

TEST(FolderPicker, ChosenFolderMustHoldTheServerAndIsWrittenOnlyByApply) {
  Window w("pick_choose");
  ASSERT_TRUE(w.form);
  const std::string ini = w.folder + kSettingsFileName;
  const std::string empty = wt::MakeFolder("pick_empty");
  const std::string server = wt::MakeFolder("服务器 目录");
  wt::InstallProgram(server);

  // No HLDS.EXE: refused, the field keeps its text.
  FolderPicker p = Open(w);
  ASSERT_TRUE(p.dialog);
  ASSERT_TRUE(p.SelectItem("pick_empty"));
  p.Ok();
  HWND box = w.WaitMessageBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(wt::MessageBoxText(box), "服务器路径错误！");
  wt::CloseMessageBox(box);
  EXPECT_EQ(w.Text(ControlId::CSSPath), w.folder);

  // With HLDS.EXE: the field takes the folder as the picker gives it, without
  // a trailing separator; the file is not touched.
  p = Open(w);
  ASSERT_TRUE(p.dialog);
  ASSERT_TRUE(p.SelectItem("服务器 目录"));
  p.Ok();
  EXPECT_TRUE(wt::WaitFor([&] { return w.Text(ControlId::CSSPath) == "C:\\服务器 目录"; }, 60000))
      << w.Text(ControlId::CSSPath);
  EXPECT_FALSE(w.WaitMessageBox(300));
  EXPECT_FALSE(wt::FileExists(ini));

  // A drive root keeps its separator, and the presence test appends to it.
  wt::InstallProgram("C:\\");
  p = Open(w);
  ASSERT_TRUE(p.dialog);
  ASSERT_TRUE(p.SelectItem("(C:)"));
  p.Ok();
  EXPECT_TRUE(wt::WaitFor([&] { return w.Text(ControlId::CSSPath) == "C:\\"; }, 60000)) << w.Text(ControlId::CSSPath);
  EXPECT_FALSE(wt::FileExists(ini));

  // Apply stores what was picked.
  w.Click(ControlId::bSave);
  EXPECT_TRUE(wt::WaitFor(
      [&] { return wt::ReadFile(ini).find(std::string(kKeyServerPath) + "=C:\\\r\n") != std::string::npos; }, 60000))
      << wt::ReadFile(ini);
  EXPECT_EQ(w.Close(), 0u);
}

}  // namespace

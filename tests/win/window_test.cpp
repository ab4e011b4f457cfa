// The configuration window of the real Zenthrop.exe, driven through its
// controls under Wine: layout, fill, Apply, the keyboard, help, the toggle,
// errors from a click, closing.
#include <gtest/gtest.h>

#include <vector>

#include "settings/ServerCFG.h"
#include "support/WindowDriver.h"
#include "window/Forum.h"
#include "window/HelpText.h"
#include "window/Layout.h"

using namespace zn;
using wt::Window;

namespace {

std::string Ini(std::initializer_list<std::pair<const char*, const char*>> keys) {
  std::string s = std::string("[") + kSection + "]\r\n";
  for (auto& [k, v] : keys) s += std::string(k) + "=" + v + "\r\n";
  return s;
}

bool FileHas(const std::string& path, const std::string& line) {
  return wt::ReadFile(path).find(line + "\r\n") != std::string::npos;
}

RECT RectInParent(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

int RedPixels(int left, int top, int width, int height) {
  HDC screen = GetDC(nullptr);
  int n = 0;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x)
      if (GetPixel(screen, x, y) == RGB(255, 0, 0)) ++n;
  ReleaseDC(nullptr, screen);
  return n;
}

TEST(Window, OpensWithTheDefaultsLaidOutByTheTable) {
  Window w("win_defaults");
  ASSERT_TRUE(w.form) << "the window did not appear";

  // The frame: fixed single border, caption bar with icon, help and close
  // buttons only, centred, 296 x 208 client pixels.
  RECT client;
  GetClientRect(w.form, &client);
  EXPECT_EQ(client.right, kClientWidth);
  EXPECT_EQ(client.bottom, kClientHeight);
  LONG style = GetWindowLongA(w.form, GWL_STYLE), ex = GetWindowLongA(w.form, GWL_EXSTYLE);
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
  EXPECT_TRUE(ex & WS_EX_CONTEXTHELP);
  HMENU sys = GetSystemMenu(w.form, FALSE);
  EXPECT_TRUE(GetMenuState(sys, SC_MINIMIZE, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(sys, SC_MAXIMIZE, MF_BYCOMMAND) & MF_GRAYED);
  RECT frame;
  GetWindowRect(w.form, &frame);
  EXPECT_NEAR((frame.left + frame.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((frame.top + frame.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  // Wine answers no icon query across processes, so look at the caption bar
  // on screen: the program icon is the only red there.
  EXPECT_GE(RedPixels(frame.left, frame.top, 28, GetSystemMetrics(SM_CYCAPTION) + 6), 40);
  // The taskbar entry belongs to the application's window, with the title.
  HWND app = GetWindow(w.form, GW_OWNER);
  ASSERT_TRUE(app);
  EXPECT_EQ(wt::WindowText(app), "Zenthrop");
  EXPECT_TRUE(IsWindowVisible(app));

  // Every control where the table puts it, with its caption and state;
  // the fill has put the defaults into the fields.
  const std::string filled[kControlCount] = {
      "", "", "", w.folder, "", kDefaultServerParams, "", "", "", "3", "", "", "", "", "", ""};
  for (const ControlSpec& c : Controls()) {
    HWND h = w.Control(c.id);
    ASSERT_TRUE(h) << c.name;
    HWND parent = c.parent == ControlId::Form ? w.form : w.Control(c.parent);
    EXPECT_EQ(GetParent(h), parent) << c.name;
    RECT r = RectInParent(h);
    EXPECT_EQ(r.left, c.left) << c.name;
    EXPECT_EQ(r.top, c.top) << c.name;
    EXPECT_EQ(r.right - r.left, c.width) << c.name;
    EXPECT_EQ(r.bottom - r.top, c.height) << c.name;
    std::string text = filled[static_cast<int>(c.id)];
    EXPECT_EQ(w.Text(c.id), text.empty() ? c.caption : text) << c.name;
    EXPECT_EQ((GetWindowLongA(h, GWL_STYLE) & WS_TABSTOP) != 0, c.tabStop) << c.name;
    if (c.kind == ControlKind::CheckBox) {
      EXPECT_EQ(w.Checked(c.id), c.checked) << c.name;
    }
  }
  EXPECT_FALSE(w.Enabled(ControlId::RetrayCount));
  // Not installed: install enabled, remove disabled.
  EXPECT_TRUE(w.Enabled(ControlId::BBInstall));
  EXPECT_FALSE(w.Enabled(ControlId::BBUninstall));
  // The count field lies above the check box it sits on.
  EXPECT_EQ(ChildWindowFromPointEx(w.Control(ControlId::GroupBox2), POINT{215, 75}, CWP_SKIPINVISIBLE),
            w.Control(ControlId::RetrayCount));

  // Focus on the first tab stop; Tab walks the designed order and comes round.
  EXPECT_EQ(w.Focus(), w.Control(ControlId::StartServer));
  const ControlId walk[] = {ControlId::CSSPath,  ControlId::CSSParam,    ControlId::HideServerWindow,
                            ControlId::bSave,    ControlId::BBInstall,   ControlId::BBHelp,
                            ControlId::StartServer};  // RetrayCount and BBUninstall are disabled
  for (ControlId next : walk) {
    w.Key(VK_TAB);
    EXPECT_TRUE(w.WaitFocus(next, 3000)) << Control(next).name;
  }

  // Opening the window writes nothing.
  EXPECT_FALSE(wt::FileExists(w.folder + kSettingsFileName));
  EXPECT_EQ(w.Close(), 0u);
}

TEST(Window, ApplyStoresTheSixFieldsAndSaturatesTheCount) {
  Window w("win_apply");
  ASSERT_TRUE(w.form);
  const std::string ini = w.folder + kSettingsFileName;
  w.SetText(ControlId::CSSPath, "C:\\服务器 目录");
  w.SetText(ControlId::CSSParam, "");
  w.Click(ControlId::StartServer);  // off
  const struct {
    const char* typed;
    const char* stored;
  } counts[] = {{"abc", "3"}, {"0x10", "16"}, {"300", "255"}, {"-1", "0"}};
  for (const auto& c : counts) {
    w.SetText(ControlId::RetrayCount, c.typed);
    w.Click(ControlId::bSave);
    EXPECT_TRUE(wt::WaitFor([&] { return FileHas(ini, std::string(kKeyRetryCount) + "=" + c.stored); }, 60000))
        << c.typed << "\n" << wt::ReadFile(ini);
    EXPECT_EQ(w.Text(ControlId::RetrayCount), c.typed);  // Apply does not refill the field
  }
  EXPECT_EQ(wt::ReadFile(ini), Ini({{kKeyServerPath, "C:\\服务器 目录"},
                                    {kKeyServerParams, ""},
                                    {kKeyAutoRetry, "0"},
                                    {kKeyRetryCount, "0"},
                                    {kKeyStartServer, "0"},
                                    {kKeyHideWindow, "1"}}));
  EXPECT_FALSE(w.WaitMessageBox(300));  // no message on success

  // Enter on the focused Apply button presses it; Esc does nothing.
  w.SetText(ControlId::RetrayCount, "7");
  ASSERT_TRUE(w.WaitFocus(ControlId::bSave));
  w.Key(VK_RETURN);
  EXPECT_TRUE(wt::WaitFor([&] { return FileHas(ini, std::string(kKeyRetryCount) + "=7"); }, 60000));
  w.Key(VK_ESCAPE);
  Sleep(300);
  EXPECT_TRUE(IsWindowVisible(w.form));
  EXPECT_EQ(w.Close(), 0u);
}

TEST(Window, AutoRetryFromTheFileAndTheToggle) {
  Window w("win_retry", Ini({{kKeyAutoRetry, "1"}, {kKeyRetryCount, "255"}}));
  ASSERT_TRUE(w.form);
  // The state changed during the hidden fill at start-up, so the focus stays
  // on the first tab stop.
  EXPECT_TRUE(w.Checked(ControlId::AutoRetray));
  EXPECT_TRUE(w.Enabled(ControlId::RetrayCount));
  EXPECT_EQ(w.Focus(), w.Control(ControlId::StartServer));
  // All three digits: the text is whole and starts at the field's left edge,
  // which has room for three half-width digits of the 12-pixel font.
  HWND count = w.Control(ControlId::RetrayCount);
  EXPECT_EQ(w.Text(ControlId::RetrayCount), "255");
  EXPECT_EQ(static_cast<short>(LOWORD(SendMessageA(count, EM_POSFROMCHAR, 0, 0))), 0);
  RECT cr;
  GetClientRect(count, &cr);
  EXPECT_GE(cr.right, 3 * kFontHeight / 2);

  // Unchecking disables the field and keeps its text; checking enables it
  // and hands it the focus, since the window shows.
  w.Click(ControlId::AutoRetray);
  EXPECT_TRUE(wt::WaitFor([&] { return !w.Enabled(ControlId::RetrayCount); }, 60000));
  EXPECT_FALSE(w.Checked(ControlId::AutoRetray));
  EXPECT_EQ(w.Text(ControlId::RetrayCount), "255");
  EXPECT_NE(w.Focus(), count);
  w.Click(ControlId::AutoRetray);
  EXPECT_TRUE(w.WaitFocus(ControlId::RetrayCount));
  EXPECT_TRUE(w.Checked(ControlId::AutoRetray));
  EXPECT_TRUE(w.Enabled(ControlId::RetrayCount));
  EXPECT_EQ(w.Text(ControlId::RetrayCount), "255");
  // Tab stops on the field again now that it is enabled.
  w.Key(VK_TAB);
  EXPECT_TRUE(w.WaitFocus(ControlId::HideServerWindow));
  EXPECT_EQ(w.Close(), 0u);
}

TEST(Window, HelpShowsTheWholeTextAndTheMnemonicPressesTheButton) {
  Window w("win_help");
  ASSERT_TRUE(w.form);
  std::vector<std::string> lines;
  AppendHelpLines(lines, ForumUrl());
  const std::string expected = JoinHelpText(lines);

  w.Click(ControlId::BBHelp);
  HWND box = w.WaitMessageBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(wt::MessageBoxText(box), expected);
  EXPECT_FALSE(IsWindowEnabled(w.form));  // the box is modal
  wt::CloseMessageBox(box);
  EXPECT_TRUE(w.WaitFocus(ControlId::BBHelp));  // focus comes back where it was

  // Alt+H from anywhere in the window.
  w.SetText(ControlId::CSSParam, "x");
  w.Click(ControlId::StartServer);
  ASSERT_TRUE(w.WaitFocus(ControlId::StartServer));
  w.AltKey('h');
  box = w.WaitMessageBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(wt::MessageBoxText(box), expected);
  wt::CloseMessageBox(box);
  EXPECT_EQ(w.Close(), 0u);
}

TEST(Window, RefusedWriteShowsTheErrorAndTheWindowStays) {
  // A folder where the settings file should be: every write is refused.
  Window w("win_refused");
  ASSERT_TRUE(w.form);
  const std::string ini = w.folder + kSettingsFileName;
  ASSERT_TRUE(CreateDirectoryA(ini.c_str(), nullptr));
  w.Click(ControlId::bSave);
  HWND box = w.WaitMessageBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(wt::MessageBoxText(box), "Unable to write to " + ini + ".");
  wt::CloseMessageBox(box);
  EXPECT_TRUE(IsWindowVisible(w.form));
  EXPECT_EQ(w.process.Wait(0), static_cast<DWORD>(STILL_ACTIVE));
  // Still working: the next click is handled.
  w.Click(ControlId::AutoRetray);
  EXPECT_TRUE(w.WaitFocus(ControlId::RetrayCount));
  EXPECT_EQ(w.Close(), 0u);
}

TEST(Window, LinkLineAsksTheShellToOpenTheForum) {
  // The prefix's handler for web addresses is the stand-in server, which
  // writes its command line down and exits at once.
  std::string handler = wt::MakeFolder("win_link_handler");
  wt::InstallProgram(handler);
  wt::WriteFile(handler + "EXITCODE.TXT", "0");
  for (const char* scheme : {"http", "https"}) {
    std::string key = std::string(scheme) + "\\shell\\open\\command";
    std::string command = "\"" + handler + "HLDS.EXE\" \"%1\"";
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, command.c_str(), 0), ERROR_SUCCESS);
  }
  Window w("win_link");
  ASSERT_TRUE(w.form);
  HWND line = w.Control(ControlId::StaticText1);
  PostMessageA(line, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
  PostMessageA(line, WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
  std::string log;
  EXPECT_TRUE(wt::WaitFor([&] { return !(log = wt::ReadFile(handler + "HLDS.LOG")).empty(); }, 60000));
  EXPECT_NE(log.find(std::string(ForumUrl())), std::string::npos) << log;
  EXPECT_FALSE(w.WaitMessageBox(300));  // silent either way
  EXPECT_EQ(w.Close(), 0u);
}

TEST(Window, ServiceButtonsShowAnInstalledGuardian) {
  // A registration of the window's own copy under the guardian's key name,
  // never started.
  // The prefix's service manager can be busy starting; give it a moment.
  SC_HANDLE scm = nullptr;
  wt::WaitFor([&] { return (scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)) != nullptr; }, 10000);
  ASSERT_TRUE(scm) << GetLastError();
  // The folder the window's copy is put into below.
  const std::string exe = wt::MakeFolder("win_installed") + "Zenthrop.exe";
  std::string command = "\"";
  command += exe + "\" /Start_Service";
  SC_HANDLE service = CreateServiceA(scm, "ZNTP", "Halverond守护者", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                     SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr,
                                     nullptr, nullptr, nullptr);
  ASSERT_TRUE(service);
  {
    Window w("win_installed");
    ASSERT_TRUE(w.form);
    EXPECT_FALSE(w.Enabled(ControlId::BBInstall));
    EXPECT_TRUE(w.Enabled(ControlId::BBUninstall));
    EXPECT_EQ(w.Close(), 0u);
  }
  DeleteService(service);
  CloseServiceHandle(service);
  CloseServiceHandle(scm);
}

}  // namespace

namespace {

// A hand edit of the file while the window is open, as Notepad saves it: the
// whole file written anew.
void EditByHand(const std::string& ini, const std::string& from, const std::string& to) {
  std::string text = wt::ReadFile(ini);
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, from.size(), to);
  wt::WriteFile(ini, text);
}

}  // namespace

// Open, edit 启动参数 and switch the server off by hand, toggle 隐藏服务器窗口,
// Apply: the hand edits stay, the toggle is written, and the fields show
// what the file now says. A key changed in both places is asked about.
TEST(Window, ApplyKeepsHandEditsMadeWhileOpen) {
  Window w("win_hand_edit", Ini({{kKeyServerParams, "-game cstrike -port 27015"}, {kKeyStartServer, "1"}}));
  ASSERT_TRUE(w.form);
  const std::string ini = w.folder + kSettingsFileName;
  EditByHand(ini, std::string(kKeyServerParams) + "=-game cstrike -port 27015",
             std::string(kKeyServerParams) + "=-game cstrike -port 27016");
  EditByHand(ini, std::string(kKeyStartServer) + "=1", std::string(kKeyStartServer) + "=0");
  w.Click(ControlId::HideServerWindow);  // off
  w.Click(ControlId::bSave);
  EXPECT_TRUE(wt::WaitFor([&] { return FileHas(ini, std::string(kKeyHideWindow) + "=0"); }, 5000))
      << wt::ReadFile(ini);
  EXPECT_TRUE(FileHas(ini, std::string(kKeyServerParams) + "=-game cstrike -port 27016")) << wt::ReadFile(ini);
  EXPECT_TRUE(FileHas(ini, std::string(kKeyStartServer) + "=0")) << wt::ReadFile(ini);
  EXPECT_FALSE(w.WaitMessageBox(300));
  EXPECT_EQ(w.Text(ControlId::CSSParam), "-game cstrike -port 27016");
  EXPECT_FALSE(w.Checked(ControlId::StartServer));

  // Changed in both: the box names the key and both values; No keeps the file's.
  EditByHand(ini, "-port 27016", "-port 27017");
  w.SetText(ControlId::CSSParam, "-game cstrike -port 27018");
  w.Click(ControlId::bSave);
  HWND box = w.WaitMessageBox();
  ASSERT_TRUE(box);
  const std::string question = wt::MessageBoxText(box);
  for (const std::string& part : {std::string(kKeyServerParams), std::string("-port 27017"), std::string("-port 27018")})
    EXPECT_NE(question.find(part), std::string::npos) << question;
  PostMessageA(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
  EXPECT_TRUE(wt::WaitFor([&] { return !IsWindow(box); }, 5000));
  EXPECT_TRUE(wt::WaitFor([&] { return w.Text(ControlId::CSSParam) == "-game cstrike -port 27017"; }, 5000))
      << w.Text(ControlId::CSSParam);
  EXPECT_TRUE(FileHas(ini, std::string(kKeyServerParams) + "=-game cstrike -port 27017")) << wt::ReadFile(ini);

  // Yes writes the window's.
  EditByHand(ini, "-port 27017", "-port 27019");
  w.SetText(ControlId::CSSParam, "-game cstrike -port 27020");
  w.Click(ControlId::bSave);
  box = w.WaitMessageBox();
  ASSERT_TRUE(box);
  PostMessageA(GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
  EXPECT_TRUE(
      wt::WaitFor([&] { return FileHas(ini, std::string(kKeyServerParams) + "=-game cstrike -port 27020"); }, 5000))
      << wt::ReadFile(ini);
  EXPECT_EQ(w.Close(), 0u);
}

// The two service buttons of the real window, against Wine's real service
// control manager: one message per outcome, each closed before the action
// goes on, and the buttons showing the true state afterwards.
#include <gtest/gtest.h>

#include <vector>

#include "record/EventLog_win.h"
#include "service/ServiceActions.h"
#include "settings/ServerCFG.h"
#include "support/ServiceTest.h"
#include "support/WinTest.h"

namespace {

const std::string kName = "ZNTP";
const std::string kWindowCaption = "Halverond 守护者";
const std::string kBoxCaption = "Zenthrop";

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Closing a message box the ways an operator does.
enum class Close { Ok, Enter, Escape };

void CloseBox(HWND box, Close how) {
  if (how == Close::Ok) return wt::CloseMessageBox(box);
  HWND ok = GetDlgItem(box, IDOK);
  WPARAM key = how == Close::Enter ? VK_RETURN : VK_ESCAPE;
  PostMessageA(ok ? ok : box, WM_KEYDOWN, key, 0);
  PostMessageA(ok ? ok : box, WM_KEYUP, key, 0xC0000001);
  wt::WaitFor([&] { return !IsWindow(box); }, 5000);
}

struct ServiceButtons : ::testing::Test {
  std::string folder;
  std::string exe;
  wt::Process program;
  HWND window = nullptr;
  HWND install = nullptr;
  HWND remove = nullptr;

  // Starts the program without arguments in its own folder and finds the
  // window and its two buttons; false when the test cannot go on.
  bool Opened(const std::string& name, bool withServer) {
    folder = wt::MakeFolder(name);
    exe = wt::InstallProgram(folder, withServer);
    program = wt::Start(Quoted(exe), folder);
    EXPECT_TRUE(program.process);
    if (!program.process) return false;
    wt::WaitFor(
        [&] {
          window = wt::FindWindowOf(program.pid, kWindowCaption);
          return window || program.Wait(0) != STILL_ACTIVE;
        },
        15000);
    if (!window) {
      ADD_FAILURE() << "no window \"" << kWindowCaption << "\" (program "
                    << (program.Wait(0) == STILL_ACTIVE ? "still running" : "ended") << ")";
      program.Kill();
      return false;
    }
    install = wt::FindChild(window, "开始(&I)");
    remove = wt::FindChild(window, "停止(&U)");
    EXPECT_TRUE(install && remove) << "service buttons not found";
    return install && remove;
  }

  // The message boxes that follow, in order; each is read and closed before
  // the next is awaited. None more may follow.
  void ExpectMessages(const std::vector<std::string>& texts, Close how = Close::Ok) {
    for (const std::string& text : texts) {
      HWND box = wt::WaitForMessageBox(program.pid, kBoxCaption, 15000);
      ASSERT_TRUE(box) << "no message box; expected " << text;
      EXPECT_EQ(wt::MessageBoxText(box), text);
      CloseBox(box, how);
      ASSERT_FALSE(IsWindow(box)) << "the box did not close";
    }
    HWND extra = wt::WaitForMessageBox(program.pid, kBoxCaption, 2500);
    EXPECT_FALSE(extra) << "unexpected message: " << (extra ? wt::MessageBoxText(extra) : "");
    if (extra) wt::CloseMessageBox(extra);
  }

  // Buttons by the installed test: installed means install disabled and remove enabled.
  void ExpectButtons(bool installed) {
    bool settled = wt::WaitFor(
        [&] { return IsWindowEnabled(install) == !installed && IsWindowEnabled(remove) == installed; }, 5000);
    EXPECT_TRUE(settled) << "install " << (IsWindowEnabled(install) ? "enabled" : "disabled") << ", remove "
                         << (IsWindowEnabled(remove) ? "enabled" : "disabled") << ", expected the "
                         << (installed ? "installed" : "not-installed") << " state";
  }

  void TearDown() override {
    if (window && IsWindow(window)) {
      PostMessageA(window, WM_CLOSE, 0, 0);
      EXPECT_EQ(program.Wait(10000), 0u);
    }
    if (program.process && program.Wait(0) == STILL_ACTIVE) program.Kill();
    wt::RemoveService(kName);
  }
};

TEST_F(ServiceButtons, InstallWithoutServerOnlyComplainsButWritesTheFile) {
  if (!Opened("window_noserver", false)) return;
  ASSERT_FALSE(wt::FileExists(folder + zn::kSettingsFileName));
  ExpectButtons(false);

  wt::Click(install);
  ExpectMessages({"CS服务器路径无效！"});

  std::string bytes = wt::ReadFile(folder + zn::kSettingsFileName);
  EXPECT_NE(bytes.find(std::string(zn::kKeyServerPath) + "=" + folder + "\r\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find(std::string(zn::kKeyHideWindow) + "=1\r\n"), std::string::npos) << bytes;
  EXPECT_FALSE(wt::ServiceExists(kName));
  ExpectButtons(false);
}

// The window was filled while a registration existed; it is gone by the
// time the operator presses remove.
TEST_F(ServiceButtons, RemoveWhileNothingInstalledReportsEachFailure) {
  // The copy's own registration: the folder Opened puts the copy into.
  std::string own = wt::MakeFolder("window_remove_nothing") + "Zenthrop.exe";
  ASSERT_TRUE(wt::CreateTestService(kName, "earlier registration", Quoted(own)));
  if (!Opened("window_remove_nothing", true)) return;
  ExpectButtons(true);
  wt::RemoveService(kName);
  ASSERT_FALSE(wt::ServiceExists(kName));

  wt::Click(remove);
  ExpectMessages({"打开守护者服务失败！", "无法停止守护者服务", "无法卸载守护者！"});
  ExpectButtons(false);
}

TEST_F(ServiceButtons, InstallThenRemove) {
  if (!Opened("window_install", true)) return;
  ExpectButtons(false);

  wt::Click(install);
  ExpectMessages({"守护者已安装并启动，您可以关闭这个窗口"}, Close::Enter);
  ExpectButtons(true);
  wt::ServiceConfig c = wt::QueryConfig(kName);
  EXPECT_EQ(c.binaryPath, Quoted(exe) + " /Start_Service");
  EXPECT_EQ(c.serviceType, 0x110u);
  EXPECT_TRUE(wt::WaitForServiceState(kName, SERVICE_RUNNING, 60000)) << "state " << wt::ServiceState(kName);
  EXPECT_TRUE(wt::FileExists(folder + zn::kSettingsFileName));

  wt::Click(remove);
  ExpectMessages({"守护者已被成功卸载"}, Close::Escape);
  // The operator can install again at once.
  ExpectButtons(false);
  EXPECT_TRUE(wt::WaitForServiceGone(kName, 60000));
}

// Registered by someone else after the window was filled: the install
// fails, the registration is left alone, and the buttons catch up.
TEST_F(ServiceButtons, InstallOnTopOfALaterRegistrationFails) {
  if (!Opened("window_install_existing", true)) return;
  ExpectButtons(false);
  ASSERT_TRUE(wt::CreateTestService(kName, "earlier registration", Quoted(exe) + " /Start_Service"));

  // With the manager's own reason for the refusal.
  wt::Click(install);
  ExpectMessages({zn::FailureMessage("安装守护者出错！", ERROR_SERVICE_EXISTS, zn::SystemErrorText(ERROR_SERVICE_EXISTS))});
  ExpectButtons(true);
  EXPECT_EQ(wt::ServiceState(kName), static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(wt::QueryConfig(kName).displayName, "earlier registration");
}

}  // namespace

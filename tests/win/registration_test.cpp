// Install and uninstall mode against Wine's real service control manager:
// the registration record, the start, the settings file written first, and
// that nothing is ever shown.
#include <gtest/gtest.h>

#include <vector>

#include "framework/Paths_win.h"
#include "record/EventLog_win.h"
#include "record/EventRecord.h"
#include "support/EventLogReader.h"
#include "service/ServiceActions.h"
#include "service/ServiceManager_win.h"
#include "settings/Profile_win.h"
#include "settings/ServerCFG.h"
#include "support/ServiceTest.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

const std::string kName = "ZNTP";

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

struct Registration : ::testing::Test {
  void TearDown() override { wt::RemoveService(kName); }
};

// The six keys in order, each at its default, section and names in GBK.
void ExpectDefaultSettingsFile(const std::string& folder) {
  std::string bytes = wt::ReadFile(folder + kSettingsFileName);
  ASSERT_FALSE(bytes.empty()) << "no settings file in " << folder;
  // [服务器设置] and 服务器路径 spelled out in GBK, so a wrong code page shows.
  EXPECT_EQ(bytes.find("[\xb7\xfe\xce\xf1\xc6\xf7\xc9\xe8\xd6\xc3]\r\n"), 0u) << bytes;
  const std::string lines[] = {
      "\xb7\xfe\xce\xf1\xc6\xf7\xc2\xb7\xbe\xb6=" + folder,
      std::string(kKeyServerParams) + "=" + kDefaultServerParams,
      std::string(kKeyAutoRetry) + "=0",
      std::string(kKeyRetryCount) + "=3",
      std::string(kKeyStartServer) + "=1",
      std::string(kKeyHideWindow) + "=1",
  };
  size_t at = 0;
  for (const std::string& line : lines) {
    size_t found = bytes.find("\r\n" + line + "\r\n", at);
    EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\nin:\n" << bytes;
    if (found != std::string::npos) at = found + 2;
  }
}

void ExpectGuardianRecord(const std::string& exe) {
  wt::ServiceConfig c = wt::QueryConfig(kName);
  ASSERT_TRUE(c.found);
  EXPECT_EQ(c.serviceType, 0x110u);
  EXPECT_EQ(c.startType, 2u);
  EXPECT_EQ(c.errorControl, 1u);
  EXPECT_EQ(c.binaryPath, Quoted(exe) + " /Start_Service");
  EXPECT_EQ(c.displayName, "Halverond守护者");
  EXPECT_EQ(c.account, "LocalSystem");
  EXPECT_EQ(c.group, "");
  EXPECT_EQ(c.dependencies, "");
}

TEST_F(Registration, InstallModeWritesDefaultsRegistersAndStartsSilently) {
  const char* spellings[] = {"/Install", "/INSTALL", "/install", "/iNsTaLl"};
  int n = 0;
  for (const char* sw : spellings) {
    SCOPED_TRACE(sw);
    std::string folder = wt::MakeFolder("install_mode_" + std::to_string(n++));
    std::string exe = wt::InstallProgram(folder);
    ASSERT_FALSE(wt::FileExists(folder + kSettingsFileName));

    wt::SilentRun run = wt::RunWatched(Quoted(exe) + " " + sw);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(run.showedWindow);

    ExpectDefaultSettingsFile(folder);
    ExpectGuardianRecord(exe);
    EXPECT_TRUE(wt::WaitForServiceState(kName, SERVICE_RUNNING, 60000)) << "state " << wt::ServiceState(kName);
    wt::RemoveService(kName);
    ASSERT_FALSE(wt::ServiceExists(kName));
  }
}

// Blanks and GBK characters in the folder: the quoted program path is one
// token, so the started program sees exactly "/Start_Service" and runs as the
// service; anything else would never connect to the manager.
TEST_F(Registration, ProgramInFolderWithBlanksAndChineseRunsAsTheService) {
  std::string folder = wt::MakeFolder("服务器 目录");
  std::string exe = wt::InstallProgram(folder);
  wt::SilentRun run = wt::RunWatched(Quoted(exe) + " /Install");
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_FALSE(run.showedWindow);
  EXPECT_EQ(wt::QueryConfig(kName).binaryPath, "\"C:\\服务器 目录\\Zenthrop.exe\" /Start_Service");
  EXPECT_NE(wt::ReadFile(folder + kSettingsFileName).find(std::string(kKeyServerPath) + "=C:\\服务器 目录\\\r\n"),
            std::string::npos);

  ASSERT_TRUE(wt::WaitForServiceState(kName, SERVICE_RUNNING, 60000)) << "state " << wt::ServiceState(kName);
  ASSERT_TRUE(wt::StopService(kName));
  EXPECT_TRUE(wt::WaitForServiceState(kName, SERVICE_STOPPED, 60000)) << "state " << wt::ServiceState(kName);
  EXPECT_EQ(wt::ServiceExitCode(kName), 0u);
}

TEST_F(Registration, InstallOnTopOfAnExistingRegistrationLeavesItStopped) {
  std::string folder = wt::MakeFolder("install_existing");
  std::string exe = wt::InstallProgram(folder);
  ASSERT_TRUE(wt::CreateTestService(kName, "earlier registration", Quoted(exe) + " /Start_Service"));

  wt::LogSince log;
  wt::SilentRun run = wt::RunWatched(Quoted(exe) + " /INSTALL");
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_FALSE(run.showedWindow);
  // The silent run leaves the manager's reason in the record.
  std::vector<wt::LoggedEvent> refused;
  wt::WaitFor([&] { return !(refused = log.WithId(EventId::ServiceStepFailed)).empty(); }, 30000);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].strings.at(0), kMsgInstallFailed);
  EXPECT_EQ(refused[0].strings.at(1).rfind("1073", 0), 0u) << refused[0].strings.at(1);

  // The start would have been asked for before the program ended.
  EXPECT_EQ(wt::ServiceState(kName), static_cast<DWORD>(SERVICE_STOPPED));
  wt::ServiceConfig c = wt::QueryConfig(kName);
  EXPECT_EQ(c.displayName, "earlier registration");
  EXPECT_EQ(c.startType, static_cast<DWORD>(SERVICE_DEMAND_START));
  // Apply came first all the same.
  EXPECT_TRUE(wt::FileExists(folder + kSettingsFileName));
}

// The settings write is refused (here: a folder stands where the file would
// be): the error is shown by the start-up's error box and nothing is registered.
TEST_F(Registration, RefusedSettingsWriteEndsTheInstallWithTheErrorBox) {
  std::string folder = wt::MakeFolder("install_refused");
  std::string exe = wt::InstallProgram(folder);
  ASSERT_TRUE(CreateDirectoryA((folder + kSettingsFileName).c_str(), nullptr));

  wt::Process p = wt::Start(Quoted(exe) + " /Install", folder);
  ASSERT_TRUE(p.process);
  HWND box = wt::WaitForMessageBox(p.pid, "Zenthrop", 15000);
  ASSERT_TRUE(box);
  EXPECT_EQ(wt::MessageBoxText(box), "Unable to write to " + folder + kSettingsFileName + ".");
  wt::CloseMessageBox(box);
  EXPECT_EQ(p.Wait(15000), 0u);
  EXPECT_FALSE(wt::ServiceExists(kName));
}

TEST_F(Registration, UninstallModeStopsAndDeletesAndLeavesTheServerRunning) {
  const char* spellings[] = {"/UnInstall", "/UNINSTALL", "/uninstall"};
  std::string folder = wt::MakeFolder("uninstall_mode");
  std::string exe = wt::InstallProgram(folder);
  for (const char* sw : spellings) {
    SCOPED_TRACE(sw);
    ASSERT_EQ(wt::RunWatched(Quoted(exe) + " /Install").exitCode, 0u);
    ASSERT_TRUE(wt::WaitForServiceState(kName, SERVICE_RUNNING, 60000));

    wt::Process server = wt::Start(Quoted(folder + "HLDS.EXE") + " -game cstrike", folder);
    ASSERT_TRUE(server.process);

    wt::SilentRun run = wt::RunWatched(Quoted(exe) + " " + sw);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(run.showedWindow);
    EXPECT_TRUE(wt::WaitForServiceGone(kName, 60000)) << "state " << wt::ServiceState(kName);

    EXPECT_EQ(server.Wait(0), static_cast<DWORD>(STILL_ACTIVE)) << "the game server was touched";
    server.Kill();
    server.Wait(5000);
  }
}

TEST_F(Registration, UninstallModeWithNothingInstalledEndsQuietly) {
  std::string folder = wt::MakeFolder("uninstall_nothing");
  std::string exe = wt::InstallProgram(folder);
  wt::SilentRun run = wt::RunWatched(Quoted(exe) + " /UnInstall");
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_FALSE(run.showedWindow);
  EXPECT_FALSE(wt::ServiceExists(kName));
}

// The Win32 layer over a null manager handle, as a refused open leaves it
// (Wine always grants the open, so the program itself never gets here).
class RecordingHost final : public IRegistrationHost {
 public:
  std::vector<std::string> messages;
  int buttons = -1;
  void Apply() override {}
  std::string ServerFolderText() override { return wt::BinFolder(); }
  std::string ServerParamsText() override { return kDefaultServerParams; }
  std::string ProgramPath() override { return wt::BinFolder() + "Zenthrop.exe"; }
  bool FileExists(const std::string&) override { return true; }
  bool SamePath(const std::string& a, const std::string& b) override { return SamePathOnDisk(a, b); }
  LeadByteRule LeadBytes() override { return AnsiLeadByte; }
  IProfile& Profile() override { return WinProfile::Instance(); }
  void Record(const std::string&, const EventEntry&) override { messages.push_back("record"); }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  std::string ErrorWords(uint32_t code) override { return SystemErrorText(code); }
  void WaitAndPump(uint32_t) override {}
  void SetServiceButtons(bool installed) override { buttons = installed; }
};

TEST(RegistrationWithoutManager, EveryOperationFailsInTurn) {
  WinServiceManager scm(nullptr);
  RecordingHost host;
  RemoveAction(scm, host, true);
  EXPECT_EQ(host.messages, (std::vector<std::string>{kMsgOpenFailed, kMsgStopFailed, kMsgRemoveFailed}));
  EXPECT_EQ(host.buttons, 0);

  // The refused creation gives its reason, to the record and the operator.
  host.messages.clear();
  InstallAction(scm, host, true);
  const std::string reason = FailureMessage(kMsgInstallFailed, ERROR_INVALID_HANDLE, SystemErrorText(ERROR_INVALID_HANDLE));
  EXPECT_EQ(host.messages, (std::vector<std::string>{"record", reason}));
  EXPECT_EQ(host.buttons, 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  host.messages.clear();
  RemoveAction(scm, host, false);
  InstallAction(scm, host, false);
  EXPECT_EQ(host.messages, std::vector<std::string>{"record"});
  EXPECT_FALSE(wt::ServiceExists(kName));
}

// Why the manager could not be opened is the reason a step refused for it gives.
TEST(RegistrationWithoutManager, TheManagersOwnRefusalIsTheReason) {
  WinServiceManager scm(nullptr, ERROR_ACCESS_DENIED);
  RecordingHost host;
  InstallAction(scm, host, true);
  ASSERT_EQ(host.messages.size(), 2u);
  EXPECT_EQ(host.messages[1], FailureMessage(kMsgInstallFailed, ERROR_ACCESS_DENIED, SystemErrorText(ERROR_ACCESS_DENIED)));
}

}  // namespace

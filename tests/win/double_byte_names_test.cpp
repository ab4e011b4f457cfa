// The program copied into folders and renamed with Chinese names whose
// characters end in the byte 0x5C ('\') or in a byte A-Z, as an operator may
// name them: its settings file, service record, title, fields and server
// all follow the real names.
#include <gtest/gtest.h>

#include <set>

#include "guardian/ServiceIdentity.h"
#include "settings/ServerCFG.h"
#include "support/GuardianTest.h"
#include "support/ServiceTest.h"
#include "support/WinTest.h"
#include "support/WindowDriver.h"
#include "window/Layout.h"

using namespace zn;

namespace {

// In GBK "誠" is D5 5C and "誂" is D5 41.
constexpr char kCheng[] = "誠";
constexpr char kTiao[] = "誂";
static_assert(sizeof kCheng == 3 && kCheng[1] == '\\' && sizeof kTiao == 3 && kTiao[1] == 'A');

// The folder's name ends in a trail byte 0x5C and holds one in the middle.
const std::string kFolderName = std::string(kCheng) + "守护" + kCheng;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// A copy of the program in folder under another name.
std::string Copy(const std::string& folder, const std::string& name) {
  const std::string to = folder + name;
  EXPECT_TRUE(CopyFileA((wt::BinFolder() + "Zenthrop.exe").c_str(), to.c_str(), FALSE)) << to;
  return to;
}

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.insert(fd.cFileName);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return names;
}

// The folder holds Zenthrop.exe and the stand-in too; its end removes the
// services of the copies installed through it and every process the test left.
struct DoubleByteNames : ::testing::Test {
  gt::GuardianFolder guarded{kFolderName};
  const std::string& folder = guarded.dir;
};

TEST_F(DoubleByteNames, InstalledUnderSuchANameTheGuardianKeepsToItsOwnFolder) {
  ASSERT_EQ(GetACP(), 936u);
  const std::string name = std::string("服务") + kCheng + ".exe";
  const std::string exe = Copy(folder, name);

  ASSERT_TRUE(guarded.Install(exe));
  auto launches = gt::WaitForLaunches(folder, 1, 60000);
  ASSERT_EQ(launches.size(), 1u);
  // Launched from the program's own folder, the default, with the doubled separator.
  EXPECT_EQ(launches[0].cmd, Quoted(folder + "\\HLDS.EXE") + " " + kDefaultServerParams);
  EXPECT_EQ(launches[0].cwd, folder.substr(0, folder.size() - 1));
  // The record names the real file.
  EXPECT_EQ(wt::QueryConfig(kServiceName).binaryPath, Quoted(exe) + " /Start_Service");
  // "ZNTP.INI" beside it, naming that folder; no file named after a cut character.
  EXPECT_EQ(FilesIn(folder), (std::set<std::string>{name, "Zenthrop.exe", "HLDS.EXE", "HLDS.LOG", kSettingsFileName}));
  EXPECT_NE(wt::ReadFile(folder + kSettingsFileName).find(std::string(kKeyServerPath) + "=" + folder + "\r\n"),
            std::string::npos)
      << wt::ReadFile(folder + kSettingsFileName);

  // A hand edit of that file is what the running guardian obeys.
  gt::SetKey(folder + kSettingsFileName, kKeyStartServer, "0");
  EXPECT_TRUE(wt::WaitFor([&] { return !gt::Alive(launches[0].pid); }, 60000));
  ASSERT_TRUE(gt::UninstallGuardian(exe));
}

TEST_F(DoubleByteNames, TitleAndFieldsShowTheWholeNames) {
  struct Case {
    std::string file, title;
  };
  const Case cases[] = {
      {std::string("服务") + kCheng + ".exe", std::string("服务") + kCheng},  // the name ends in 0x5C
      {std::string(kTiao) + "ZEN.EXE", std::string(kTiao) + "zen"},          // its first trail byte is 'A'
      {std::string("Z") + kTiao + kCheng + "Q.exe", std::string("Z") + kTiao + kCheng + "q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    wt::Process p = wt::Start(Quoted(Copy(folder, c.file)), folder);
    HWND form = nullptr;
    ASSERT_TRUE(wt::WaitFor([&] { return (form = wt::FindWindowOf(p.pid, kFormCaption)) != nullptr; }, 60000));
    // The taskbar entry carries the title; the path field the program's folder.
    EXPECT_EQ(wt::WindowText(GetWindow(form, GW_OWNER)), c.title);
    HWND path = GetDlgItem(GetDlgItem(form, DialogId(ControlId::GroupBox2)), DialogId(ControlId::CSSPath));
    EXPECT_EQ(wt::WindowText(path), folder);
    // And so does every message box.
    wt::Click(GetDlgItem(GetDlgItem(form, DialogId(ControlId::GroupBox1)), DialogId(ControlId::BBHelp)));
    HWND box = wt::WaitForMessageBox(p.pid, c.title, 5000);
    EXPECT_TRUE(box) << "no help box captioned with the title";
    if (box) wt::CloseMessageBox(box);
    PostMessageA(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(p.Wait(10000), 0u);
    p.Kill();  // when it did not end
    EXPECT_FALSE(wt::FileExists(folder + kSettingsFileName));  // the window writes nothing by itself
  }
}

TEST_F(DoubleByteNames, PickedFolderIsTakenWhole) {
  // A server folder whose last character ends in 0x5C: the picker's folder
  // is taken as it comes, without a separator added or one taken off.
  const std::string server = wt::MakeFolder(std::string("服务器") + kCheng);
  wt::InstallProgram(server);
  wt::Window w("pick_dbcs");
  ASSERT_TRUE(w.form);
  w.Click(ControlId::SelectPath);
  wt::FolderPicker p = wt::FolderPicker::Wait(w.process.pid, "请选择CS服务器所在文件夹");
  ASSERT_TRUE(p.dialog);
  ASSERT_TRUE(p.SelectItem(std::string("服务器") + kCheng));
  p.Ok();
  const std::string want = server.substr(0, server.size() - 1);
  EXPECT_TRUE(wt::WaitFor([&] { return w.Text(ControlId::CSSPath) == want; }, 60000)) << w.Text(ControlId::CSSPath);
  EXPECT_FALSE(w.WaitMessageBox(300));
  EXPECT_EQ(w.Close(), 0u);
}

}  // namespace

// A settings file the operator may read but not write: read-only, and the
// program run by an unprivileged user (tests/wine/run-unprivileged.sh; root
// writes read-only files all the same). Apply in the window and the install
// mode both meet the refused write; neither may change the file.
#include <gtest/gtest.h>

#include "settings/ServerCFG.h"
#include "support/GuardianTest.h"
#include "support/ServiceTest.h"
#include "support/WinTest.h"
#include "support/WindowDriver.h"
#include "window/Layout.h"

using namespace zn;
using wt::Window;

namespace {

// Hand-written on purpose (a comment, blanks, one key missing), so any
// rewrite of the file would show in its bytes.
std::string HandFile(const std::string& serverFolder) {
  return std::string("; the operator's own notes\r\n[") + kSection + "]\r\n" + kKeyServerPath + "=" + serverFolder +
         "\r\n" + kKeyServerParams + " = -game cstrike -port 27016\r\n" + kKeyAutoRetry + "=0\r\n\r\n" +
         kKeyStartServer + "=1\r\n" + kKeyHideWindow + "=1\r\n";
}

// The file was written after the window read it, so Apply first asks about
// 启动参数, changed in both: the operator insists on the window's value, and
// the write then meets the refusal. The box that is no question.
HWND ErrorBoxAfterQuestions(const Window& w) {
  for (int questions = 0; questions < 8; ++questions) {
    HWND box = w.WaitMessageBox();
    HWND yes = box ? GetDlgItem(box, IDYES) : nullptr;
    if (!yes) return box;
    PostMessageA(yes, BM_CLICK, 0, 0);
    wt::WaitFor([&] { return !IsWindow(box); }, 5000);
  }
  return nullptr;
}

void MakeReadOnly(const std::string& path) { ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY)); }

// The premise: this user cannot write a read-only file. Run as root (not
// through the runner), every write below would succeed.
void ExpectWritesRefusedHere(const std::string& folder) {
  ASSERT_TRUE(wt::ReadOnlyWriteRefused(folder))
      << "a read-only file was written: run this program through tests/wine/run-unprivileged.sh";
}

TEST(RefusedWrite, ApplyShowsTheErrorTheWindowStaysTheFileIsUnchanged) {
  const std::string other = wt::MakeFolder("refused other");
  Window w("refused apply");
  ASSERT_TRUE(w.form);
  ASSERT_NO_FATAL_FAILURE(ExpectWritesRefusedHere(w.folder));
  const std::string ini = w.folder + kSettingsFileName;
  const std::string bytes = HandFile(w.folder);
  wt::WriteFile(ini, bytes);
  ASSERT_NO_FATAL_FAILURE(MakeReadOnly(ini));

  // New values in every field.
  w.SetText(ControlId::CSSPath, other);
  w.SetText(ControlId::CSSParam, "-game valve");
  w.Click(ControlId::AutoRetray);
  ASSERT_TRUE(w.WaitFocus(ControlId::RetrayCount));
  w.SetText(ControlId::RetrayCount, "7");
  w.Click(ControlId::StartServer);
  w.Click(ControlId::HideServerWindow);
  ASSERT_TRUE(wt::WaitFor([&] { return !w.Checked(ControlId::HideServerWindow); }, 60000));

  w.Click(ControlId::bSave);
  HWND box = ErrorBoxAfterQuestions(w);
  ASSERT_TRUE(box);
  EXPECT_EQ(wt::MessageBoxText(box), "Unable to write to " + ini + ".");
  wt::CloseMessageBox(box);

  EXPECT_TRUE(IsWindowVisible(w.form));
  EXPECT_EQ(w.process.Wait(0), static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(wt::ReadFile(ini), bytes);
  // The fields keep what the operator typed (the record behind them is
  // checked by the unit tests: it holds the new values before the write).
  EXPECT_EQ(w.Text(ControlId::CSSPath), other);
  EXPECT_EQ(w.Text(ControlId::CSSParam), "-game valve");
  EXPECT_TRUE(w.Checked(ControlId::AutoRetray));
  EXPECT_EQ(w.Text(ControlId::RetrayCount), "7");
  EXPECT_FALSE(w.Checked(ControlId::StartServer));
  EXPECT_FALSE(w.Checked(ControlId::HideServerWindow));

  // A second Apply meets the same refusal; the window still answers.
  w.Click(ControlId::bSave);
  box = ErrorBoxAfterQuestions(w);
  ASSERT_TRUE(box);
  EXPECT_EQ(wt::MessageBoxText(box), "Unable to write to " + ini + ".");
  wt::CloseMessageBox(box);
  EXPECT_EQ(wt::ReadFile(ini), bytes);
  EXPECT_EQ(w.Close(), 0u);
}

TEST(RefusedWrite, InstallModeShowsTheErrorRegistersNothingAndEndsWithZero) {
  const std::string folder = wt::MakeFolder("refused install");
  const std::string exe = wt::InstallProgram(folder);
  ASSERT_NO_FATAL_FAILURE(ExpectWritesRefusedHere(folder));
  const std::string ini = folder + kSettingsFileName;
  const std::string bytes = HandFile(folder);
  wt::WriteFile(ini, bytes);
  ASSERT_NO_FATAL_FAILURE(MakeReadOnly(ini));

  wt::Process p = wt::Start("\"" + exe + "\" /Install", folder);
  ASSERT_TRUE(p.process);
  HWND box = wt::WaitForMessageBox(p.pid, "Zenthrop", 15000);
  ASSERT_TRUE(box);
  EXPECT_EQ(wt::MessageBoxText(box), "Unable to write to " + ini + ".");
  wt::CloseMessageBox(box);
  EXPECT_EQ(p.Wait(15000), 0u);
  EXPECT_FALSE(wt::ServiceExists("ZNTP"));
  EXPECT_EQ(wt::ReadFile(ini), bytes);

  // The same user registers the guardian once the file may be written, so
  // the refusal above was the file's and not the service manager's.
  ASSERT_TRUE(SetFileAttributesA(ini.c_str(), FILE_ATTRIBUTE_NORMAL));
  wt::SilentRun run = wt::RunWatched("\"" + exe + "\" /Install");
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(wt::ServiceExists("ZNTP"));
  wt::RemoveService("ZNTP");
  gt::KillAll(folder);
}

}  // namespace

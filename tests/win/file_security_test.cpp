// The guardian's files on the real platform: the descriptors the install
// gives its program and settings file, read back after a real install; a
// second install and the removal over protected files; the warning about a
// server folder others may change, recorded and shown, and not for a
// hardened one.
//
// Wine keeps of a file's list only what its Unix mode bits can hold (the
// system, the owner and Everyone), so what is read back there is compared
// with what the same platform keeps of the protected list.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <algorithm>

#include "framework/Handle_win.h"
#include "record/EventRecord.h"
#include "access/FileAccess_win.h"
#include "service/FileProtection_win.h"
#include "settings/SettingsKeys.h"
#include "support/EventLogReader.h"
#include "support/GuardianTest.h"
#include "support/ServiceTest.h"
#include "support/WinTest.h"
#include "support/WindowDriver.h"
#include "window/Layout.h"

using namespace zn;

namespace {

std::string WellKnown(WELL_KNOWN_SID_TYPE type) {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof sid;
  return CreateWellKnownSid(type, nullptr, sid, &size) ? SidText(sid) : std::string();
}

AccessList ProtectedList(const char* sddl, bool* isProtected = nullptr) {
  PSECURITY_DESCRIPTOR raw = nullptr;
  EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &raw, nullptr)) << sddl;
  SecurityDescriptor descriptor(raw);
  if (isProtected) {
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor.get(), &control, &revision);
    *isProtected = control & SE_DACL_PROTECTED;
  }
  return AccessListOf(descriptor.get());
}

// The owner and list on disk, without asking who the owner is.
AccessList ReadBack(const std::string& path) {
  PSECURITY_DESCRIPTOR raw = nullptr;
  EXPECT_EQ(GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, nullptr, nullptr, &raw),
            static_cast<DWORD>(ERROR_SUCCESS))
      << path;
  SecurityDescriptor descriptor(raw);
  return raw ? AccessListOf(descriptor.get()) : AccessList{};
}

std::string Describe(const AccessList& l) {
  std::string out = "owner " + l.owner + (l.hasList ? "" : ", no list");
  for (const AccessEntry& e : l.entries) {
    char mask[16];
    snprintf(mask, sizeof mask, "0x%lX", static_cast<unsigned long>(e.mask));
    out += std::string("; ") + (e.deny ? "deny " : "allow ") + e.sid + " " + mask + (e.inherited ? " inherited" : "") +
           (e.inheritOnly ? " inherit-only" : "");
  }
  return out;
}

bool SameList(const AccessList& a, const AccessList& b) { return a == b; }

// What this platform keeps of a descriptor: a scratch file given it the way
// the install gives it, read back.
AccessList KeptOf(const std::string& folder, const char* sddl) {
  const std::string scratch = folder + "scratch.bin";
  wt::WriteFile(scratch, "x");
  EXPECT_EQ(ProtectFile(scratch, sddl), 0u);
  AccessList kept = ReadBack(scratch);
  DeleteFileA(scratch.c_str());
  return kept;
}

// A folder's list as SDDL, set as an administrator would with icacls; the
// plain call, as the install's, since Wine's SetNamedSecurityInfoA stores
// nothing. Whether the platform kept what makes it permissive or not is
// asserted, so a case cannot pass on a list it never had.
void SetFolderList(const std::string& folder, const char* sddl, bool permissive) {
  PSECURITY_DESCRIPTOR raw = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &raw, nullptr));
  SecurityDescriptor descriptor(raw);
  ASSERT_TRUE(SetFileSecurityA(folder.c_str(), DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                               descriptor.get()));
  // Read as the guardian reads it, the owner's membership asked.
  const std::optional<AccessList> kept = WinFileAccess().Read(folder);
  ASSERT_TRUE(kept);
  ASSERT_EQ(ForeignChangeRights(*kept).empty(), !permissive) << Describe(*kept);
}

constexpr char kPermissiveFolder[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)";
constexpr char kHardenedFolder[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

std::vector<wt::LoggedEvent> Warnings(size_t before, const std::string& path) {
  std::vector<wt::LoggedEvent> all = wt::ReadLoggedEvents(), out;
  all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())));
  std::copy_if(all.begin(), all.end(), std::back_inserter(out), [&](const wt::LoggedEvent& e) {
    return e.id == EventId::FilesPermissive && !e.strings.empty() && e.strings[0] == path;
  });
  return out;
}

TEST(FileSecurity, TheRuleKnowsThePlatformsAccounts) {
  EXPECT_EQ(WellKnown(WinWorldSid), Sid::Everyone);
  EXPECT_EQ(WellKnown(WinCreatorOwnerSid), Sid::CreatorOwner);
  EXPECT_EQ(WellKnown(WinCreatorOwnerRightsSid), Sid::OwnerRights);
  EXPECT_EQ(WellKnown(WinInteractiveSid), Sid::Interactive);
  EXPECT_EQ(WellKnown(WinAuthenticatedUserSid), Sid::AuthenticatedUsers);
  EXPECT_EQ(WellKnown(WinLocalSystemSid), Sid::LocalSystem);
  EXPECT_EQ(WellKnown(WinBuiltinAdministratorsSid), Sid::Administrators);
  EXPECT_EQ(WellKnown(WinBuiltinUsersSid), Sid::Users);
}

// The descriptors as the platform builds them from their text: owner the
// Administrators group, the list cut off from the folder's, and the entries
// the install promises, nothing more.
TEST(FileSecurity, TheDescriptorsAreTheProtectedLists) {
  const uint32_t full = FILE_ALL_ACCESS, readRun = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;
  bool isProtected = false;
  AccessList program = ProtectedList(kProgramFileSddl, &isProtected);
  EXPECT_TRUE(isProtected);
  EXPECT_EQ(program.owner, Sid::Administrators);
  EXPECT_TRUE(SameList(program, AccessList{Sid::Administrators,
                                           false,
                                           true,
                                           {{false, Sid::LocalSystem, full, false, false},
                                            {false, Sid::Administrators, full, false, false},
                                            {false, Sid::Users, readRun, false, false}}}))
      << Describe(program);
  isProtected = false;
  AccessList settings = ProtectedList(kSettingsFileSddl, &isProtected);
  EXPECT_TRUE(isProtected);
  EXPECT_TRUE(SameList(settings, AccessList{Sid::Administrators,
                                            false,
                                            true,
                                            {{false, Sid::LocalSystem, full, false, false},
                                             {false, Sid::Administrators, full, false, false}}}))
      << Describe(settings);
  EXPECT_TRUE(ForeignChangeRights(program).empty());
  EXPECT_TRUE(ForeignChangeRights(settings).empty());
}

// The console companion beside the program, what a console runs for
// "Zenthrop /Install", gets the program's list; the second round has none
// beside it, which is no fault.
TEST(FileSecurity, InstallProtectsTheProgramTheCompanionAndTheSettingsFileAndAgainAfterARemoval) {
  gt::GuardianFolder g("security install");
  const std::string ini = g.dir + kSettingsFileName, companion = g.dir + "Zenthrop.com";
  ASSERT_TRUE(CopyFileA((wt::BinFolder() + "Zenthrop.com").c_str(), companion.c_str(), FALSE));
  const AccessList programBefore = ReadBack(g.exe), companionBefore = ReadBack(companion);

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("install " + std::to_string(round));
    const bool withCompanion = round == 1;
    if (!withCompanion) {
      ASSERT_TRUE(DeleteFileA(companion.c_str()));
    }
    const size_t before = wt::ReadLoggedEvents().size();
    ASSERT_TRUE(g.Install(g.exe));
    ASSERT_TRUE(wt::FileExists(ini));
    struct {
      const std::string& path;
      const char* sddl;
    } files[] = {{g.exe, kProgramFileSddl}, {ini, kSettingsFileSddl}, {companion, kProgramFileSddl}};
    for (const auto& f : files) {
      if (&f.path == &companion && !withCompanion) continue;
      const AccessList protectedList = ProtectedList(f.sddl), kept = KeptOf(g.dir, f.sddl), read = ReadBack(f.path);
      // Where the platform keeps a list as given, the file holds exactly the
      // protected list; elsewhere, what the platform keeps of it.
      const bool keepsLists = SameList(kept, protectedList);
      EXPECT_TRUE(SameList(read, keepsLists ? protectedList : kept))
          << f.path << ": " << Describe(read) << "\nexpected " << Describe(keepsLists ? protectedList : kept);
      EXPECT_TRUE(std::none_of(read.entries.begin(), read.entries.end(),
                               [](const AccessEntry& e) { return e.sid == Sid::Everyone; }))
          << f.path << ": " << Describe(read);
    }
    // Not what the copy had before: the install changed it.
    EXPECT_FALSE(SameList(ReadBack(g.exe), programBefore)) << Describe(programBefore);
    if (withCompanion) {
      EXPECT_FALSE(SameList(ReadBack(companion), companionBefore)) << Describe(companionBefore);
    }
    // Nothing the install could not protect, with the companion or without.
    std::vector<wt::LoggedEvent> logged = wt::ReadLoggedEvents();
    EXPECT_TRUE(std::none_of(logged.begin() + static_cast<std::ptrdiff_t>(std::min(before, logged.size())),
                             logged.end(), [](const wt::LoggedEvent& e) { return e.id == EventId::FileNotProtected; }));

    // The protected files do not stand in the way of the removal.
    EXPECT_TRUE(gt::UninstallGuardian(g.exe));
    EXPECT_TRUE(wt::WaitForServiceGone("ZNTP", 60000));
    EXPECT_TRUE(wt::FileExists(g.exe));
  }
}

// Installed silently: the install and the guardian's first launch look at
// the server folder, and only the permissive one is recorded.
TEST(FileSecurity, APermissiveFolderIsRecordedAHardenedOneIsNot) {
  struct Case {
    const char* name;
    const char* folderList;  // none: as the folder was made
    bool warned;
  };
  const Case cases[] = {
      {"security permissive", kPermissiveFolder, true},
      {"security hardened", kHardenedFolder, false},
      {"security as made", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gt::GuardianFolder g(c.name);
    if (c.folderList) SetFolderList(g.dir, c.folderList, c.warned);
    const size_t before = wt::ReadLoggedEvents().size();
    ASSERT_TRUE(g.Install(g.exe));
    // The guardian has launched: its check before the launch has been made.
    ASSERT_EQ(gt::WaitForLaunches(g.dir, 1, 15000).size(), 1u);
    std::vector<wt::LoggedEvent> warnings;
    if (c.warned) wt::WaitFor([&] { return (warnings = Warnings(before, g.dir)).size() >= 2; }, 10000);
    warnings = Warnings(before, g.dir);
    // One from the install, one from the guardian before its launch.
    EXPECT_EQ(warnings.size(), c.warned ? 2u : 0u);
    for (const wt::LoggedEvent& w : warnings) {
      EXPECT_EQ(w.type, EVENTLOG_WARNING_TYPE);
      ASSERT_GE(w.strings.size(), 2u);
      EXPECT_NE(w.strings[1].find("Everyone"), std::string::npos) << w.strings[1];
    }
    EXPECT_TRUE(gt::UninstallGuardian(g.exe));
  }
}

TEST(FileSecurity, TheWindowShowsTheWarningAfterTheOutcome) {
  wt::Window w("security window");
  ASSERT_TRUE(w.form);
  struct Removal {
    std::string exe;
    ~Removal() { gt::UninstallGuardian(exe); }
  } removal{w.folder + "Zenthrop.exe"};
  SetFolderList(w.folder, kPermissiveFolder, true);

  w.Click(ControlId::BBInstall);
  HWND outcome = w.WaitMessageBox(15000);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(wt::MessageBoxText(outcome), "守护者已安装并启动，您可以关闭这个窗口");
  wt::CloseMessageBox(outcome);

  HWND warning = w.WaitMessageBox(15000);
  ASSERT_TRUE(warning);
  const std::string text = wt::MessageBoxText(warning);
  EXPECT_EQ(text.rfind("安全警告：CS服务器文件夹 " + w.folder + " 的权限不安全。", 0), 0u) << text;
  EXPECT_NE(text.find("Everyone"), std::string::npos) << text;
  const std::string folderNoSeparator = w.folder.substr(0, w.folder.size() - 1);
  EXPECT_NE(text.find("icacls \"" + folderNoSeparator + "\" /inheritance:r /grant:r"), std::string::npos) << text;
  wt::CloseMessageBox(warning);
  EXPECT_FALSE(w.WaitMessageBox(2500));
  EXPECT_TRUE(w.Enabled(ControlId::BBUninstall));
  gt::KillAll(w.folder);
}

}  // namespace

// The install's file steps: the guardian's own files protected once the
// service is registered, the server's files checked, the warning recorded
// and shown after the action's own message, and nothing of it when the
// install registers nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "FakeFiles.h"
#include "FakeServices.h"
#include "service/FileProtection.h"

using namespace zn;
using ::testing::ElementsAre;

namespace {

const std::string kIni = "C:\\服务器 目录\\ZNTP.INI";
// The folder ends in a separator; the program is named with one all the same.
const std::string kServer = "C:\\srv\\HLDS.EXE";
const std::string kCompanion = CompanionPath(kFakeProgram);

using Host = FakeServices;

struct Install : ::testing::Test {
  Host w;
  FakeFiles files;
  void SetUp() override {
    files.log = &w.log;
    files.lists[kFakeServerFolder] = FakeFiles::Hardened();
    files.lists[kServer] = FakeFiles::Hardened();
  }
  void Run(bool byOperator) { InstallProtectingFiles(w, w, files, byOperator, kIni); }
  std::vector<std::string> Tail(size_t from) const {
    return std::vector<std::string>(w.log.begin() + static_cast<std::ptrdiff_t>(from), w.log.end());
  }
  size_t After(const std::string& line) const {
    return static_cast<size_t>(std::find(w.log.begin(), w.log.end(), line) - w.log.begin()) + 1;
  }
};

TEST_F(Install, TheRegisteredGuardiansFilesAreProtectedAfterTheActionsSteps) {
  files.lists[kCompanion] = FakeFiles::Hardened();
  Run(true);
  EXPECT_THAT(Tail(After("buttons installed")), ElementsAre("protect " + kFakeProgram + " " + kProgramFileSddl,
                                                            "protect " + kIni + " " + kSettingsFileSddl,
                                                            "protect " + kCompanion + " " + kProgramFileSddl));
  EXPECT_TRUE(w.recorded.empty());
}

// The companion, what a console runs for "Zenthrop /Install": protected as
// the program is, told when others may change it, and no fault when absent.
TEST_F(Install, TheCompanionIsProtectedAndCheckedAndMayBeMissing) {
  EXPECT_EQ(CompanionPath("C:\\srv\\Zenthrop.exe"), "C:\\srv\\Zenthrop.com");
  EXPECT_EQ(CompanionPath("C:\\srv\\Guard.EXE"), "C:\\srv\\Guard.com");
  EXPECT_EQ(CompanionPath("C:\\srv\\Guard"), "C:\\srv\\Guard.com");

  files.protectErrors[kCompanion] = 2;  // not there: the platform's "file not found"
  Run(false);
  EXPECT_EQ(w.log.back(), "protect " + kCompanion + " " + kProgramFileSddl);
  EXPECT_TRUE(w.recorded.empty());

  Host again;
  FakeFiles weak;
  weak.log = &again.log;
  weak.lists[kFakeServerFolder] = FakeFiles::Hardened();
  weak.lists[kServer] = FakeFiles::Hardened();
  weak.lists[kCompanion] = FakeFiles::With(FakeFiles::Hardened(), Sid::Users, 0x1301BF);
  weak.protectErrors[kCompanion] = 5;
  InstallProtectingFiles(again, again, weak, true, kIni);
  ASSERT_EQ(again.recorded.size(), 2u);
  EXPECT_EQ(again.recorded[0],
            (EventEntry{EventId::FileNotProtected, EventType::Warning, {kCompanion, "5 (拒绝访问。)"}}));
  EXPECT_EQ(again.recorded[1].id, EventId::FilesPermissive);
  EXPECT_EQ(again.recorded[1].strings[0], kCompanion);
  EXPECT_NE(again.log.back().find(kCompanion + " 可被 BUILTIN\\Users 修改。"), std::string::npos) << again.log.back();
}

TEST_F(Install, APermissiveServerFolderIsRecordedAndShownAfterTheOutcome) {
  files.lists[kFakeServerFolder] = FakeFiles::With(FakeFiles::Hardened(), Sid::AuthenticatedUsers, 0x1301BF);
  Run(true);
  EXPECT_LT(After(std::string("msg ") + kMsgInstalledAndStarted), After("buttons installed"));
  const std::vector<std::string> tail = Tail(After("buttons installed"));
  // The three protections, then the record and the message.
  ASSERT_EQ(tail.size(), 5u);
  EXPECT_EQ(tail[3], "record ZNTP");
  ASSERT_EQ(w.recorded.size(), 1u);
  EXPECT_EQ(w.recorded[0].id, EventId::FilesPermissive);
  EXPECT_EQ(w.recorded[0].strings[0], kFakeServerFolder);
  // The message names the folder, who may change it and the command.
  EXPECT_EQ(tail[4].rfind("msg 安全警告：CS服务器文件夹 " + kFakeServerFolder, 0), 0u) << tail[4];
  EXPECT_NE(tail[4].find("NT AUTHORITY\\Authenticated Users"), std::string::npos);
  EXPECT_NE(tail[4].find("icacls \"C:\\srv\" /inheritance:r /grant:r"), std::string::npos) << tail[4];
}

TEST_F(Install, ASilentInstallOnlyRecords) {
  files.lists[kServer] = FakeFiles::With(FakeFiles::Hardened(), Sid::Everyone, 0x1F01FF);
  Run(false);
  ASSERT_EQ(w.recorded.size(), 1u);
  EXPECT_EQ(w.recorded[0].strings[0], kServer);
  EXPECT_EQ(w.recorded[0].strings[1], "Everyone");
  EXPECT_TRUE(std::none_of(w.log.begin(), w.log.end(), [](const std::string& l) { return l.rfind("msg", 0) == 0; }));
}

TEST_F(Install, AFileThatCannotBeProtectedIsRecordedAndTheOtherStillIs) {
  files.protectErrors[kFakeProgram] = 5;
  Run(true);
  EXPECT_THAT(w.log, ::testing::Contains("protect " + kIni + " " + kSettingsFileSddl));
  ASSERT_EQ(w.recorded.size(), 1u);
  EXPECT_EQ(w.recorded[0],
            (EventEntry{EventId::FileNotProtected, EventType::Warning, {kFakeProgram, "5 (拒绝访问。)"}}));
}

TEST_F(Install, AnInstallThatRegistersNothingChangesNoFile) {
  struct Case {
    const char* name;
    void (*arrange)(Host&);
  };
  const Case cases[] = {
      {"already registered", [](Host& h) { h.registered = true; }},
      {"no server in the folder", [](Host& h) { h.serverPresent = false; }},
      {"no service manager", [](Host& h) { h.managerOpen = false; }},
  };
  for (const Case& c : cases) {
    Host host;
    c.arrange(host);
    FakeFiles permissive;
    permissive.log = &host.log;
    permissive.lists[kFakeServerFolder] = FakeFiles::With(FakeFiles::Hardened(), Sid::Everyone, 0x1F01FF);
    InstallProtectingFiles(host, host, permissive, true, kIni);
    EXPECT_TRUE(std::none_of(host.log.begin(), host.log.end(), [](const std::string& l) {
      return l.rfind("protect", 0) == 0;
    })) << c.name;
    // Only a refused step's own reason, never a file's.
    EXPECT_TRUE(std::all_of(host.recorded.begin(), host.recorded.end(), [](const EventEntry& e) {
      return e.id == EventId::ServiceStepFailed;
    })) << c.name;
    EXPECT_EQ(permissive.reads, 0) << c.name;
  }
}

TEST_F(Install, TheActionsOwnStepsAreUnchanged) {
  Host plain;
  InstallAction(plain, plain, true);
  Run(true);
  EXPECT_EQ(std::vector<std::string>(w.log.begin(), w.log.begin() + static_cast<std::ptrdiff_t>(plain.log.size())),
            plain.log);
}

}  // namespace

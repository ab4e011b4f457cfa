// The check of the server's folder and program: which of them others may
// change, the warning's entries and fix commands, the once-a-day limit of the
// launch check, and the launcher's one look before it launches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeEventSink.h"
#include "FakeFiles.h"
#include "FakeGuardianHost.h"
#include "FakeProcesses.h"
#include "guardian/Guardian.h"
#include "access/PermissiveFiles.h"
#include "guardian/ServerProgram.h"

using namespace zn;
using ::testing::ElementsAre;

namespace {

bool Gbk(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

const std::string kFolder = "C:\\HLDS";
const std::string kProgram = kFolder + "\\HLDS.EXE";
const std::string kCompanion = "C:\\Guardian\\Zenthrop.com";
const std::string kCompanionGrant = " /inheritance:r /grant:r *S-1-5-18:F *S-1-5-32-544:F *S-1-5-32-545:RX";
constexpr uint32_t kFull = 0x1F01FF, kModify = 0x1301BF;
const std::string kGrant =
    " /inheritance:r /grant:r *S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX";

FakeFiles HardenedServer(const std::string& folder = kFolder) {
  FakeFiles files;
  files.lists[folder] = FakeFiles::Hardened();
  files.lists[ServerProgramPath(folder)] = FakeFiles::Hardened();
  return files;
}

TEST(PermissiveFiles, OnlyTheFilesOthersMayChangeAreFound) {
  FakeFiles files = HardenedServer();
  EXPECT_FALSE(CheckServerFiles(kFolder, files, Gbk));

  files.lists[kFolder] = FakeFiles::With(FakeFiles::Hardened(), Sid::AuthenticatedUsers, kModify);
  PermissiveServer found = CheckServerFiles(kFolder, files, Gbk);
  ASSERT_EQ(found.files.size(), 1u);
  EXPECT_EQ(found.folder, kFolder);
  EXPECT_EQ(found.files[0].path, kFolder);
  EXPECT_EQ(found.files[0].kind, PermissiveFile::Folder);

  files.lists[kProgram] = FakeFiles::With(FakeFiles::Hardened(), Sid::Everyone, kFull);
  found = CheckServerFiles(kFolder, files, Gbk);
  ASSERT_EQ(found.files.size(), 2u);
  EXPECT_EQ(found.files[1].path, kProgram);
  EXPECT_EQ(found.files[1].kind, PermissiveFile::Server);
  EXPECT_EQ(AccountsText(found.files[1], files), "Everyone");

  // The companion is looked at when named, last; not there, it is no fault.
  EXPECT_EQ(CheckServerFiles(kFolder, files, Gbk, kCompanion).files.size(), 2u);
  files.lists[kCompanion] = FakeFiles::With(FakeFiles::Hardened(), Sid::Users, kModify);
  found = CheckServerFiles(kFolder, files, Gbk, kCompanion);
  ASSERT_EQ(found.files.size(), 3u);
  EXPECT_EQ(found.files[2].path, kCompanion);
  EXPECT_EQ(found.files[2].kind, PermissiveFile::Companion);
  EXPECT_EQ(CheckServerFiles(kFolder, files, Gbk).files.size(), 2u);
}

// A folder written with a separator at its end: the program is named with
// one, as a person writes it; a trail byte of 0x5C is no separator.
TEST(PermissiveFiles, TheProgramIsNamedWithOneSeparator) {
  struct Case {
    std::string folder, program;
  };
  for (const Case& c : {Case{"C:\\HLDS\\", "C:\\HLDS\\HLDS.EXE"}, Case{"C:\\HLDS\\\\", "C:\\HLDS\\HLDS.EXE"},
                        Case{"C:\\HLDS/", "C:\\HLDS\\HLDS.EXE"}, Case{"C:\\", "C:\\HLDS.EXE"},
                        Case{"C:\\\x95\x5C", "C:\\\x95\x5C\\HLDS.EXE"}}) {
    FakeFiles files;
    files.lists[c.program] = FakeFiles::With(FakeFiles::Hardened(), Sid::Everyone, kFull);
    const PermissiveServer found = CheckServerFiles(c.folder, files, Gbk);
    ASSERT_EQ(found.files.size(), 1u) << c.folder;
    EXPECT_EQ(found.files[0].path, c.program);
    const std::vector<EventEntry> entries = PermissiveEntries(found, files, Gbk);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].strings[0], c.program);
  }
}

TEST(PermissiveFiles, WhatCannotBeReadIsNotAWarning) {
  FakeFiles none;
  EXPECT_FALSE(CheckServerFiles(kFolder, none, Gbk));
  EXPECT_EQ(none.reads, 2);
  // An empty folder text names no folder; only the program it gives is read.
  none.reads = 0;
  EXPECT_FALSE(CheckServerFiles("", none, Gbk));
  EXPECT_EQ(none.reads, 1);
}

TEST(PermissiveFiles, FixCommands) {
  AccessList ordinaryOwner = FakeFiles::Hardened();
  ordinaryOwner.owner = "S-1-5-21-1-2-3-1001";
  struct Case {
    const char* name;
    std::string folder;
    std::optional<AccessList> onFolder, onProgram;
    std::vector<std::string> expected;
    std::optional<AccessList> onCompanion = std::nullopt;
  };
  const std::string quoted = "\"C:\\HLDS\"";
  const std::vector<Case> cases = {
      {"inherited modify on the folder",
       kFolder,
       FakeFiles::With(FakeFiles::Hardened(), Sid::AuthenticatedUsers, kModify),
       std::nullopt,
       {"icacls " + quoted + kGrant}},
      {"a trailing separator would escape the quotation mark",
       kFolder + "\\\\",
       FakeFiles::With(FakeFiles::Hardened(), Sid::Everyone, kFull),
       std::nullopt,
       {"icacls " + quoted + kGrant}},
      {"entries set on the folder are removed first, the users' are replaced",
       kFolder,
       FakeFiles::With(FakeFiles::With(FakeFiles::Hardened(), Sid::Everyone, kFull, false), Sid::Users, kModify, false),
       std::nullopt,
       {"icacls " + quoted + " /remove:g *S-1-1-0", "icacls " + quoted + kGrant}},
      {"the folder owned by an ordinary user",
       kFolder,
       ordinaryOwner,
       std::nullopt,
       {"icacls " + quoted + kGrant, "icacls " + quoted + " /setowner *S-1-5-32-544"}},
      {"the program only, owned by an ordinary user",
       kFolder,
       std::nullopt,
       ordinaryOwner,
       {"icacls " + quoted + kGrant, "icacls \"C:\\HLDS\\HLDS.EXE\" /reset",
        "icacls \"C:\\HLDS\\HLDS.EXE\" /setowner *S-1-5-32-544"}},
      {"a drive's root keeps its root",
       "C:\\",
       FakeFiles::With(FakeFiles::Hardened(), Sid::Everyone, kFull),
       std::nullopt,
       {"icacls \"C:\\.\"" + kGrant}},
      // The last character's trail byte is a backslash: it is no separator.
      {"a double-byte character ending in 0x5C stays whole",
       "C:\\\x95\x5C",
       FakeFiles::With(FakeFiles::Hardened(), Sid::Everyone, kFull),
       std::nullopt,
       {"icacls \"C:\\\x95\x5C\"" + kGrant}},
      // The companion gets the program's own list, wherever its folder is;
      // a sound server folder is left as it is.
      {"the companion only, with an explicit grant to everyone",
       kFolder,
       std::nullopt,
       std::nullopt,
       {"icacls \"" + kCompanion + "\" /remove:g *S-1-1-0", "icacls \"" + kCompanion + "\"" + kCompanionGrant},
       FakeFiles::With(FakeFiles::Hardened(), Sid::Everyone, kFull, false)},
      {"the companion owned by an ordinary user, beside a weak folder",
       kFolder,
       FakeFiles::With(FakeFiles::Hardened(), Sid::Everyone, kFull),
       std::nullopt,
       {"icacls " + quoted + kGrant, "icacls \"" + kCompanion + "\"" + kCompanionGrant,
        "icacls \"" + kCompanion + "\" /setowner *S-1-5-32-544"},
       ordinaryOwner},
  };
  for (const Case& c : cases) {
    FakeFiles files;
    if (c.onFolder) files.lists[c.folder] = *c.onFolder;
    if (c.onProgram) files.lists[ServerProgramPath(c.folder)] = *c.onProgram;
    if (c.onCompanion) files.lists[kCompanion] = *c.onCompanion;
    EXPECT_EQ(FixCommands(CheckServerFiles(c.folder, files, Gbk, kCompanion), Gbk), c.expected) << c.name;
  }
  EXPECT_TRUE(FixCommands(PermissiveServer{}, Gbk).empty());
}

TEST(PermissiveFiles, OneWarningPerFileNamingTheAccountsAndTheFix) {
  FakeFiles files = HardenedServer();
  files.lists[kFolder] =
      FakeFiles::With(FakeFiles::With(FakeFiles::Hardened(), Sid::AuthenticatedUsers, kModify), Sid::Users, 0x6);
  files.lists[kProgram] = FakeFiles::With(FakeFiles::Hardened(), Sid::Everyone, kFull);
  const std::string fix = "icacls " + std::string("\"C:\\HLDS\"") + kGrant + "\r\nicacls \"C:\\HLDS\\HLDS.EXE\" /reset";
  EXPECT_EQ(PermissiveEntries(CheckServerFiles(kFolder, files, Gbk), files, Gbk),
            (std::vector<EventEntry>{{EventId::FilesPermissive,
                                      EventType::Warning,
                                      {kFolder, "NT AUTHORITY\\Authenticated Users, BUILTIN\\Users", fix}},
                                     {EventId::FilesPermissive, EventType::Warning, {kProgram, "Everyone", fix}}}));
}

TEST(PermissiveFiles, TheLaunchCheckTellsEachFileOnceADay) {
  FakeFiles files = HardenedServer();
  uint64_t now = 1000;
  DailyFilesCheck check(
      files, [&] { return now; }, Gbk);
  EXPECT_TRUE(check.Due(kFolder).empty());

  files.lists[kFolder] = FakeFiles::With(FakeFiles::Hardened(), Sid::Everyone, kFull);
  std::vector<Outcome> due = check.Due(kFolder);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].file, kFolder);
  now += DailyFilesCheck::kDayMs - 1;
  EXPECT_TRUE(check.Due(kFolder).empty());

  // Another file is its own: told at once, while the folder still waits.
  files.lists[kProgram] = FakeFiles::With(FakeFiles::Hardened(), Sid::Users, kModify);
  due = check.Due(kFolder);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].file, kProgram);

  now += 1;  // a day after the folder's
  due = check.Due(kFolder);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].file, kFolder);
}

TEST(PermissiveFiles, TheLaunchCheckCoversTheCompanion) {
  FakeFiles files = HardenedServer();
  uint64_t now = 1000;
  DailyFilesCheck check(files, [&] { return now; }, Gbk, kCompanion);
  EXPECT_TRUE(check.Due(kFolder).empty());  // none beside the program
  files.lists[kCompanion] = FakeFiles::With(FakeFiles::Hardened(), Sid::Users, kModify);
  std::vector<Outcome> due = check.Due(kFolder);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].file, kCompanion);
  EXPECT_EQ(due[0].accounts, "BUILTIN\\Users");
  EXPECT_EQ(due[0].fix, "icacls \"" + kCompanion + "\"" + kCompanionGrant);
  now += 1000;
  EXPECT_TRUE(check.Due(kFolder).empty());
}

// The update client runs as the guardian's account at every check: the
// folder it loads its libraries from and updates itself in counts as the
// server folder does, and is fixed as that folder is.
TEST(PermissiveFiles, TheLaunchCheckCoversTheUpdateClientAndItsFolder) {
  const std::string client = "C:\\steamcmd\\steamcmd.exe";
  FakeFiles files = HardenedServer();
  uint64_t now = 1000;
  DailyFilesCheck check(files, [&] { return now; }, Gbk);
  EXPECT_TRUE(check.Due(kFolder, client).empty());  // neither is there
  files.lists["C:\\steamcmd"] = FakeFiles::With(FakeFiles::Hardened(), Sid::AuthenticatedUsers, kModify);
  files.lists[client] = FakeFiles::With(FakeFiles::Hardened(), Sid::Everyone, kFull);
  std::vector<Outcome> due = check.Due(kFolder, client);
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due[0].file, "C:\\steamcmd");
  EXPECT_EQ(due[1].file, client);
  EXPECT_EQ(due[1].accounts, "Everyone");
  EXPECT_EQ(due[0].fix, "icacls \"C:\\steamcmd\"" + kGrant + "\r\nicacls \"" + client + "\" /reset");
  // The client alone: its folder's fix, nothing of the sound server folder.
  files.lists["C:\\steamcmd"] = FakeFiles::Hardened();
  EXPECT_EQ(FixCommands(CheckServerFiles(kFolder, files, Gbk, {}, client), Gbk),
            (std::vector<std::string>{"icacls \"C:\\steamcmd\"" + kGrant, "icacls \"" + client + "\" /reset"}));
  // None named: nothing of it is looked at.
  EXPECT_FALSE(CheckServerFiles(kFolder, files, Gbk));
}

// The launcher's one look: before a launch, never before a take-over; what
// it finds is told to the sinks, the restart record among them.
struct LaunchCheck : ::testing::Test {
  FakeProcesses procs;
  GuardianOnFakeHost g{procs};
  FakeEventSink sink;
  EventRecorder rec{sink, [this] { return g.now; }};
  const std::string folder = FakeGuardianHost::kFolder;
  FakeFiles files = HardenedServer(folder);
  DailyFilesCheck check{files, [this] { return g.now; }, Gbk};

  void SetUp() override {
    g.AddSink(rec);
    g.AddWatch(check);
    files.lists[folder] = FakeFiles::With(FakeFiles::Hardened(), Sid::AuthenticatedUsers, kModify);
  }
};

TEST_F(LaunchCheck, TheWarningComesBeforeTheLaunchAndTheLaunchGoesAhead) {
  g.Execute();
  EXPECT_THAT(sink.Ids(), ElementsAre(EventId::ServiceStarted, EventId::FilesPermissive, EventId::ServerLaunched));
  ASSERT_GE(sink.entries.size(), 2u);
  EXPECT_EQ(sink.entries[1].strings[0], folder);
  EXPECT_EQ(sink.entries[1].strings[1], "NT AUTHORITY\\Authenticated Users");
  EXPECT_EQ(procs.launches(), 1u);

  // Relaunched within the day: launched, not told again.
  sink.entries.clear();
  g.terminated = false;
  procs.EndProcess(ServerProcess.hProcess, 1, 61'000);
  g.now += 61'000;
  g.Tick();
  EXPECT_THAT(sink.Ids(), ElementsAre(EventId::ServerRelaunched, EventId::ServerLaunched));
  EXPECT_EQ(procs.launches(), 2u);
}

TEST_F(LaunchCheck, ATakeOverLooksAtNoFile) {
  procs.RunFrom(ServerProgramPath(folder), 100);
  g.Execute();
  EXPECT_THAT(sink.Ids(), ElementsAre(EventId::ServiceStarted, EventId::ServerTakenOver));
  EXPECT_EQ(files.reads, 0);
}

TEST(LaunchCheckAbsent, WithoutACheckNothingIsLookedAt) {
  FakeProcesses procs;
  GuardianOnFakeHost g{procs};
  FakeEventSink sink;
  EventRecorder rec{sink, [&] { return g.now; }};
  g.AddSink(rec);
  g.Execute();
  EXPECT_THAT(sink.Ids(), ElementsAre(EventId::ServiceStarted, EventId::ServerLaunched));
}

}  // namespace

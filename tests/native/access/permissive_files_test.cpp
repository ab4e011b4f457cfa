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
    " /inheritance:r /grant:r *S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX"
    " *S-1-3-4:(OI)(CI)(IO)RX";

// What follows a folder's list: everything below handed to the
// administrators and reset to inherit it.
std::vector<std::string> Below(const std::string& folder) {
  return {"icacls \"" + folder + "\" /setowner *S-1-5-32-544 /T /C", "icacls \"" + folder + "\\*\" /reset /T /C"};
}
// The guardian's own files beside the companion, protected again after a reset.
std::vector<std::string> GuardianAgain(const std::string& folder) {
  const std::string program = " /inheritance:r /grant:r *S-1-5-18:F *S-1-5-32-544:F *S-1-5-32-545:RX /C";
  const std::string settings = " /inheritance:r /grant:r *S-1-5-18:F *S-1-5-32-544:F /C";
  return {"icacls \"" + folder + "\\Zenthrop.exe\"" + program, "icacls \"" + folder + "\\Zenthrop.com\"" + program,
          "icacls \"" + folder + "\\ZNTP.INI\"" + settings, "icacls \"" + folder + "\\ZNTP.INI.utf8\"" + settings};
}
std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
std::string Lines(const std::vector<std::string>& commands) {
  std::string out;
  for (const std::string& c : commands) out += (out.empty() ? "" : "\r\n") + c;
  return out;
}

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
  EXPECT_EQ(none.reads, 2 + 6) << "the folder, the program and the engine's six libraries";
  // An empty folder text names no folder; only the program it gives is read.
  none.reads = 0;
  EXPECT_FALSE(CheckServerFiles("", none, Gbk));
  EXPECT_EQ(none.reads, 1);
}

// What the server and the client load is the server's program as much as
// HLDS.EXE: the engine's libraries, the game's dlls and the plugins'
// libraries (a user's own, or one owned by a user, found); a library found
// alone fixes its whole folder, everything below it reset.
TEST(PermissiveFiles, WhatTheServerAndTheClientLoadIsLookedAt) {
  FakeFiles files = HardenedServer();
  const std::string game = kFolder + "\\cstrike";
  const std::string dlls = game + "\\dlls", addons = game + "\\addons";
  const std::string plugin = addons + "\\metamod\\dlls";
  AccessList usersOwn = FakeFiles::Hardened();
  usersOwn.owner = "S-1-5-21-1-2-3-1001";
  for (const std::string& f : {dlls, addons, addons + "\\metamod", plugin}) files.lists[f] = FakeFiles::Hardened();
  files.folders = {dlls, addons, addons + "\\metamod", plugin};
  files.lists[kFolder + "\\swds.dll"] = FakeFiles::With(FakeFiles::Hardened(), Sid::Users, kModify);
  files.lists[dlls + "\\mp.dll"] = FakeFiles::Hardened();
  files.lists[dlls + "\\readme.txt"] = usersOwn;  // no library: not looked at
  files.lists[plugin + "\\metamod.dll"] = usersOwn;
  const std::string client = "C:\\steamcmd\\steamcmd.exe";
  files.lists["C:\\steamcmd"] = FakeFiles::Hardened();
  files.lists[client] = FakeFiles::Hardened();
  files.lists["C:\\steamcmd\\steamclient.dll"] = FakeFiles::With(FakeFiles::Hardened(), Sid::Everyone, kFull);

  const PermissiveServer found = CheckServerFiles(kFolder, files, Gbk, {}, client, "cstrike");
  std::vector<std::string> paths;
  for (const PermissiveFile& f : found.files) paths.push_back(f.path);
  EXPECT_THAT(paths, ElementsAre(kFolder + "\\swds.dll", plugin + "\\metamod.dll", "C:\\steamcmd\\steamclient.dll"));
  EXPECT_EQ(FixCommands(found, Gbk),
            Join({{"icacls \"C:\\HLDS\"" + kGrant}, Below("C:\\HLDS"), {"icacls \"C:\\steamcmd\"" + kGrant},
                  Below("C:\\steamcmd")}));
  // Without a game named, its folders are not looked at.
  EXPECT_EQ(CheckServerFiles(kFolder, files, Gbk).files.size(), 1u);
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
  const std::vector<std::string> below = Join({Below("C:\\HLDS"), GuardianAgain("C:\\Guardian")});
  const std::vector<Case> cases = {
      {"inherited modify on the folder",
       kFolder,
       FakeFiles::With(FakeFiles::Hardened(), Sid::AuthenticatedUsers, kModify),
       std::nullopt,
       Join({{"icacls " + quoted + kGrant}, below})},
      {"a trailing separator would escape the quotation mark",
       kFolder + "\\",
       FakeFiles::With(FakeFiles::Hardened(), Sid::Everyone, kFull),
       std::nullopt,
       Join({{"icacls " + quoted + kGrant}, below})},
      {"entries set on the folder are removed first, the users' are replaced",
       kFolder,
       FakeFiles::With(FakeFiles::With(FakeFiles::Hardened(), Sid::Everyone, kFull, false), Sid::Users, kModify, false),
       std::nullopt,
       Join({{"icacls " + quoted + " /remove:g *S-1-1-0", "icacls " + quoted + kGrant}, below})},
      // Everything below, the folder with it, goes to the administrators:
      // the owner's line is the recursive one.
      {"the folder owned by an ordinary user",
       kFolder,
       ordinaryOwner,
       std::nullopt,
       Join({{"icacls " + quoted + kGrant}, below})},
      {"the program only, owned by an ordinary user",
       kFolder,
       std::nullopt,
       ordinaryOwner,
       Join({{"icacls " + quoted + kGrant}, below})},
      // Nothing below a whole drive is handed over or reset.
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
       Join({{"icacls \"C:\\\x95\x5C\"" + kGrant}, Below("C:\\\x95\x5C"), GuardianAgain("C:\\Guardian")})},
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
       Join({{"icacls " + quoted + kGrant}, Below("C:\\HLDS"),
             {"icacls \"" + kCompanion + "\"" + kCompanionGrant, "icacls \"" + kCompanion + "\" /setowner *S-1-5-32-544"},
             GuardianAgain("C:\\Guardian")}),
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
  const std::string fix = Lines(Join({{"icacls \"C:\\HLDS\"" + kGrant}, Below("C:\\HLDS")}));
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
  EXPECT_EQ(due[0].fix, Lines(Join({{"icacls \"C:\\steamcmd\"" + kGrant}, Below("C:\\steamcmd")})));
  // The client alone: its folder's fix, nothing of the sound server folder.
  files.lists["C:\\steamcmd"] = FakeFiles::Hardened();
  EXPECT_EQ(FixCommands(CheckServerFiles(kFolder, files, Gbk, {}, client), Gbk),
            Join({{"icacls \"C:\\steamcmd\"" + kGrant}, Below("C:\\steamcmd")}));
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

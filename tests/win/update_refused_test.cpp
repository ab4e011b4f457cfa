// A set-aside folder the guardian did not make for itself, under Wine's
// mode-bit view of lists: one that every user may change, made before the
// first update by someone else, is refused with a record and no update
// runs; the server goes on, and nothing is written into the folder.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include "record/EventRecord.h"
#include "support/EventLogReader.h"
#include "support/GuardedServer.h"
#include "support/WinTest.h"
#include "upkeep/ClientRunner_win.h"
#include "upkeep/UpdateJobs_win.h"
#include "upkeep/UpdateJournal.h"

using namespace zn;

namespace {

TEST(UpdateRefused, ASetAsideFolderOthersMayChangeIsRefusedAndNothingIsInstalled) {
  wt::LogSince log;
  const std::string clientDir = wt::MakeFolder("update_refused_client");
  const std::string client = clientDir + "steamcmd.exe";
  ASSERT_TRUE(CopyFileA((wt::BinFolder() + "steamcmd.exe").c_str(), client.c_str(), FALSE));
  wt::WriteFile(clientDir + "STEAMCMD.TXT", "public 101\r\n");
  wt::GuardedServer g("update_refused", {wt::Key(kKeyUpdateProgram, client.c_str())});
  CreateDirectoryA((g.Dir() + "steamapps").c_str(), nullptr);
  wt::WriteFile(g.Dir() + kAppManifest, "\"AppState\"\n{\n\t\"buildid\"\t\t\"100\"\n}\n");
  wt::WriteFile(g.Dir() + "swds.dll", "build 100\r\n");
  wt::WriteFile(g.Dir() + "PLAYERS.TXT", "0 0");
  // Made in advance, open to everyone, with a file of its own in it.
  const std::string aside = g.Dir() + std::string(kSetAsideFolder, sizeof kSetAsideFolder - 2);
  ASSERT_TRUE(CreateDirectoryA(aside.c_str(), nullptr));
  wt::WriteFile(aside + "\\swds.dll", "planted\r\n");
  PSECURITY_DESCRIPTOR raw = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
      "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)", SDDL_REVISION_1, &raw, nullptr));
  ASSERT_TRUE(SetFileSecurityA(aside.c_str(), DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, raw));
  LocalFree(raw);

  ASSERT_TRUE(g.Install());
  const DWORD first = g.WaitForLaunch(1, 20000);
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(wt::WaitFor([&] { return !log.WithId(EventId::UpdateFailed).empty(); }, 90000))
      << "no refusal recorded; journal: " << wt::ReadFile(g.Dir() + kJournalFile);
  const wt::LoggedEvent failed = log.WithId(EventId::UpdateFailed)[0];
  ASSERT_EQ(failed.strings.size(), 6u);
  EXPECT_TRUE(failed.strings[3].starts_with(std::string(kSetAsideFolder) + " refused")) << failed.strings[3];
  EXPECT_NE(failed.strings[3].find("others may change it"), std::string::npos) << failed.strings[3];
  EXPECT_TRUE(wt::Watched(first).Running());
  EXPECT_EQ(g.ServerPids().size(), 1u);
  EXPECT_EQ(wt::ReadFile(g.Dir() + "swds.dll"), "build 100\r\n");
  EXPECT_EQ(wt::ReadFile(aside + "\\swds.dll"), "planted\r\n");
  EXPECT_FALSE(wt::FileExists(aside + "\\hlds.exe"));
  EXPECT_FALSE(wt::FileExists(g.Dir() + kJournalFile));
  // The client only checked: no install ran.
  EXPECT_EQ(wt::ReadFile(clientDir + "STEAMCMD.LOG").find("+app_update"), std::string::npos);
}

}  // namespace

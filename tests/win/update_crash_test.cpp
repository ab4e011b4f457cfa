// The game's update through the real guardian under Wine when the guardian
// does not see it through: its process terminated mid-install (as a crash,
// taskkill /f or a power loss would end it), and a stop while the new build
// is being verified. At the next start the journal of the server folder
// decides, before the first launch: the old build's files go back, or the
// new build is judged as it would have been.
#include <gtest/gtest.h>

#include "guardian/ServiceIdentity.h"
#include "record/EventRecord.h"
#include "support/EventLogReader.h"
#include "support/GuardedServer.h"
#include "support/ServiceTest.h"
#include "support/WinTest.h"
#include "upkeep/ClientRunner_win.h"
#include "upkeep/UpdateJobs_win.h"
#include "upkeep/UpdateJournal.h"

using namespace zn;

namespace {

DWORD LastClientPid(const std::string& clientLog) {
  const size_t at = clientLog.rfind("pid=");
  return at == std::string::npos ? 0 : strtoul(clientLog.c_str() + at + 4, nullptr, 10);
}

// The engine each launch loaded, from the server's stand-in (ENGINE.LOG).
std::vector<std::string> EnginesSeen(const std::string& dir) {
  std::vector<std::string> seen;
  const std::string log = wt::ReadFile(dir + "ENGINE.LOG");
  for (size_t at = 0; (at = log.find("|engine=", at)) != std::string::npos; at += 8)
    seen.push_back(log.substr(at + 8, log.find("\r\n", at) - at - 8));
  return seen;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "; ";
  return all;
}

// The record's last entries, for a failure to show what the guardian said.
std::string LastEntries() {
  const std::vector<wt::LoggedEvent> all = wt::ReadLoggedEvents();
  std::string out;
  for (size_t i = all.size() > 8 ? all.size() - 8 : 0; i < all.size(); ++i) {
    out += "\n  " + std::to_string(all[i].id & 0xFFFF) + ":";
    for (const std::string& s : all[i].strings) out += " " + s + " |";
  }
  return out;
}

bool StartService() {
  if (wt::Run(std::string("net start ") + kServiceName) != 0) return false;
  return wt::WaitForServiceState(kServiceName, SERVICE_RUNNING, 30000);
}

// The guardian started again over the same server folder after its process
// was killed. Windows' service manager sees the process end and starts the
// service again; Wine's keeps reporting it running with no process behind
// it and refuses a stop and a start alike. There the dead registration is
// deleted and the same program registered again from a second folder with
// the same settings file (a copy that another live registration guards
// would refuse to start), so a new guardian's start meets the server folder
// as the killed one left it.
struct StartedAgain {
  std::string exe;
  explicit StartedAgain(const wt::GuardedServer& g, const std::string& name) {
    if (wt::WaitForServiceState(kServiceName, SERVICE_STOPPED, 10000)) {
      ok = StartService();
      return;
    }
    const DWORD deleted = wt::Run(std::string("sc delete ") + kServiceName);
    fprintf(stderr, "Wine's manager kept the killed service running; sc delete: %lu, state now %lu\n", deleted,
            gt::ServiceState());
    const std::string dir = wt::MakeFolder(name + "_again");
    exe = wt::InstallProgram(dir, false);
    ok = CopyFileA((g.Dir() + kSettingsFileName).c_str(), (dir + kSettingsFileName).c_str(), FALSE) &&
         gt::InstallGuardian(exe);
  }
  ~StartedAgain() {
    if (!exe.empty()) gt::UninstallGuardian(exe);
  }
  bool ok = false;
};

struct UpdateCrash : ::testing::Test {
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string clientDir = wt::MakeFolder("update_crash_client_" + name);
  std::string client = clientDir + "steamcmd.exe";

  // A server folder at build 100 that loads its engine, a client offering 101.
  std::unique_ptr<wt::GuardedServer> Server(const std::string& mode, const char* grace) {
    auto g = std::make_unique<wt::GuardedServer>(
        "update_crash_" + name, std::vector<std::string>{wt::Key(kKeyUpdateProgram, client.c_str()),
                                                          wt::Key(kKeyGraceSeconds, grace)});
    EXPECT_TRUE(CopyFileA((wt::BinFolder() + "steamcmd.exe").c_str(), client.c_str(), FALSE));
    wt::WriteFile(clientDir + "STEAMCMD.TXT", "public 101\r\n" + mode);
    CreateDirectoryA((g->Dir() + "steamapps").c_str(), nullptr);
    wt::WriteFile(g->Dir() + kAppManifest, "\"AppState\"\n{\n\t\"buildid\"\t\t\"100\"\n}\n");
    wt::WriteFile(g->Dir() + "swds.dll", "build 100\r\n");
    wt::WriteFile(g->Dir() + "ENGINE.TXT", "");
    wt::WriteFile(g->Dir() + "PLAYERS.TXT", "0 0");
    return g;
  }

  // Started over a server nobody is on, until its first server has been
  // ended for the update (the first check comes half a minute on).
  static void UntilEndedForTheUpdate(wt::GuardedServer& g) {
    ASSERT_TRUE(g.Install());
    const DWORD first = g.WaitForLaunch(1, 20000);
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(wt::Watched(first).WaitEnd(90000)) << "not ended for the update";
  }
};

TEST_F(UpdateCrash, AGuardianKilledMidInstallPutsTheOldBuildBackBeforeItsNextLaunch) {
  wt::LogSince log;
  auto g = Server("mode hang_update\r\n", "15");
  ASSERT_NO_FATAL_FAILURE(UntilEndedForTheUpdate(*g));
  ASSERT_TRUE(wt::WaitFor([&] { return wt::ReadFile(g->Dir() + "swds.dll") == "build 101 partial\r\n"; }, 30000));
  ASSERT_TRUE(wt::WaitFor([&] { return wt::FileExists(clientDir + "STEAMCMD.HELPER"); }, 10000));
  const DWORD clientPid = LastClientPid(wt::ReadFile(clientDir + "STEAMCMD.LOG"));
  const DWORD helperPid = strtoul(wt::ReadFile(clientDir + "STEAMCMD.HELPER").c_str(), nullptr, 10);
  ASSERT_NE(clientPid, 0u);
  ASSERT_NE(helperPid, 0u);
  ASSERT_TRUE(gt::Alive(clientPid));
  ASSERT_TRUE(gt::Alive(helperPid));
  EXPECT_NE(wt::ReadFile(g->Dir() + kJournalFile).find("phase=installing"), std::string::npos)
      << wt::ReadFile(g->Dir() + kJournalFile);

  // The guardian's own process, and only it, ends without a word.
  const DWORD guardian = gt::GuardianPid();
  ASSERT_NE(guardian, 0u);
  {
    KernelHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, guardian));
    ASSERT_TRUE(process);
    ASSERT_TRUE(TerminateProcess(process.get(), 1));
    ASSERT_EQ(WaitForSingleObject(process.get(), 20000), WAIT_OBJECT_0);
  }
  // Its job ended the client and the helper the client started.
  EXPECT_TRUE(wt::WaitFor([&] { return !gt::Alive(clientPid) && !gt::Alive(helperPid); }, 20000))
      << "client alive " << gt::Alive(clientPid) << ", its helper alive " << gt::Alive(helperPid);
  EXPECT_EQ(g->ServerPids().size(), 1u);

  StartedAgain again(*g, "update_crash_" + name);
  ASSERT_TRUE(again.ok);
  const DWORD second = g->WaitForLaunch(2, 60000);
  ASSERT_NE(second, 0u) << "no launch after the start again; the record:" << LastEntries();
  // Every launch ran the old build: the half one never.
  const std::vector<std::string> seen = EnginesSeen(g->Dir());
  EXPECT_EQ(seen, (std::vector<std::string>(seen.size(), "build 100"))) << Joined(seen);
  EXPECT_EQ(wt::ReadFile(g->Dir() + "swds.dll"), "build 100\r\n");
  EXPECT_NE(wt::ReadFile(g->Dir() + kAppManifest).find("\"100\""), std::string::npos);
  EXPECT_FALSE(wt::FileExists(g->Dir() + kJournalFile));
  EXPECT_FALSE(wt::FileExists(g->Dir() + kRefusedFile)) << "a build nobody judged was refused";
  EXPECT_EQ(wt::ReadFile(g->Dir() + kSetAsideFolder + "swds.dll"), "build 100\r\n");

  ASSERT_TRUE(wt::WaitFor([&] { return !log.WithId(EventId::UpdateRolledBack).empty(); }, 10000));
  const std::vector<wt::LoggedEvent> back = log.WithId(EventId::UpdateRolledBack);
  ASSERT_EQ(back.size(), 1u);
  ASSERT_EQ(back[0].strings.size(), 4u);
  EXPECT_EQ(back[0].strings[0], "100");
  EXPECT_EQ(back[0].strings[1], "101");
  EXPECT_TRUE(back[0].strings[2].starts_with("the service ended during the update")) << back[0].strings[2];
  // hlds.exe, swds.dll and the manifest.
  EXPECT_NE(back[0].strings[2].find("; 3 files put back: the engine's /"), std::string::npos) << back[0].strings[2];
  EXPECT_EQ(back[0].strings[3], "-");
}

TEST_F(UpdateCrash, AStopWhileTheNewBuildIsVerifiedJudgesItAtTheNextStart) {
  wt::LogSince log;
  // A silent new build with a grace long enough to stop the service in.
  auto g = Server("mode silent_server\r\n", "20");
  ASSERT_NO_FATAL_FAILURE(UntilEndedForTheUpdate(*g));
  const DWORD second = g->WaitForLaunch(2, 60000);
  ASSERT_NE(second, 0u);
  ASSERT_NE(wt::ReadFile(g->Dir() + "swds.dll").find("silent"), std::string::npos);
  EXPECT_NE(wt::ReadFile(g->Dir() + kJournalFile).find("phase=verifying"), std::string::npos)
      << wt::ReadFile(g->Dir() + kJournalFile);

  EXPECT_EQ(wt::Run(std::string("net stop ") + kServiceName), 0u);
  ASSERT_TRUE(wt::WaitForServiceState(kServiceName, SERVICE_STOPPED, 30000));
  EXPECT_TRUE(log.WithId(EventId::UpdateRolledBack).empty()) << "judged before its grace was over";
  EXPECT_NE(wt::ReadFile(g->Dir() + kJournalFile).find("phase=verifying"), std::string::npos)
      << "the verification was not kept for the next start";
  // The server the stop left running is ended, so the start launches it again.
  gt::KillAll(g->Dir());

  ASSERT_TRUE(StartService());
  ASSERT_TRUE(wt::WaitFor([&] { return !log.WithId(EventId::UpdateRolledBack).empty(); }, 90000))
      << "the new build was never judged; engines seen: " << Joined(EnginesSeen(g->Dir()));
  const std::vector<wt::LoggedEvent> back = log.WithId(EventId::UpdateRolledBack);
  ASSERT_EQ(back[0].strings.size(), 4u);
  EXPECT_EQ(back[0].strings[0], "100");
  EXPECT_EQ(back[0].strings[1], "101");
  EXPECT_TRUE(back[0].strings[2].starts_with("the new build did not answer in time")) << back[0].strings[2];
  EXPECT_EQ(back[0].strings[3], "-");
  EXPECT_EQ(log.WithId(EventId::ServerNotAnswering).size(), 1u);
  EXPECT_EQ(wt::ReadFile(g->Dir() + kRefusedFile), "101\r\n");
  ASSERT_TRUE(wt::WaitFor([&] { return wt::ReadFile(g->Dir() + "swds.dll") == "build 100\r\n"; }, 10000));
  ASSERT_TRUE(wt::WaitFor([&] { return EnginesSeen(g->Dir()).back() == "build 100"; }, 30000))
      << Joined(EnginesSeen(g->Dir()));
  EXPECT_FALSE(wt::FileExists(g->Dir() + kJournalFile));
}

}  // namespace

// The game's update through the real guardian under Wine, with the client's
// stand-in (tools/steamcmd) and the server's (tools/hlds): a newer build
// waits for the empty server, is installed and the new build runs; a full
// disk puts the engine's files back and the old build runs, the build
// refused from then on; so does a build installed without its engine, whose
// server cannot start, and one whose server never answers; with no client
// named nothing of it runs; while the client's folder is open to others
// (Wine keeps Everyone's write in the mode bits) no client runs and the
// refusal is recorded once.
#include <gtest/gtest.h>

#include "record/EventRecord.h"
#include "support/EventLogReader.h"
#include "support/GuardedServer.h"
#include "support/WinTest.h"
#include "upkeep/ClientRunner_win.h"
#include "upkeep/UpdateJobs_win.h"

using namespace zn;

namespace {

struct UpdateGuardian : ::testing::Test {
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string clientDir = wt::MakeFolder("update_client_" + name);
  std::string client = clientDir + "steamcmd.exe";
  // What 更新程序 names: the client, unless a test names another.
  std::string program = client;
  // The new build's grace: how long it has to answer before it is rolled back.
  std::string grace = "15";

  // A server folder at build 100 whose client offers 101 in the given mode.
  std::vector<std::string> extraKeys;
  // moreParams: after the server's own parameters ("+ip ...").
  std::unique_ptr<wt::GuardedServer> Server(const std::string& mode, bool withClient = true,
                                            const std::string& moreParams = "") {
    std::vector<std::string> keys = {wt::Key(kKeyGraceSeconds, grace.c_str())};
    keys.insert(keys.end(), extraKeys.begin(), extraKeys.end());
    if (withClient) keys.push_back(wt::Key(kKeyUpdateProgram, program.c_str()));
    auto g = std::make_unique<wt::GuardedServer>("update_" + name, keys, moreParams);
    EXPECT_TRUE(CopyFileA((wt::BinFolder() + "steamcmd.exe").c_str(), client.c_str(), FALSE));
    wt::WriteFile(clientDir + "STEAMCMD.TXT", "public 101\r\n" + mode);
    CreateDirectoryA((g->Dir() + "steamapps").c_str(), nullptr);
    wt::WriteFile(g->Dir() + kAppManifest, "\"AppState\"\n{\n\t\"buildid\"\t\t\"100\"\n}\n");
    wt::WriteFile(g->Dir() + "swds.dll", "build 100\r\n");
    CreateDirectoryA((g->Dir() + "cstrike").c_str(), nullptr);
    CreateDirectoryA((g->Dir() + "cstrike\\dlls").c_str(), nullptr);
    wt::WriteFile(g->Dir() + "cstrike\\dlls\\mp.dll", "game 100\r\n");
    wt::WriteFile(g->Dir() + "PLAYERS.TXT", "2 0");
    return g;
  }

  // A server that loads its engine (without one it ends at once) and gives
  // the new build a short grace.
  std::unique_ptr<wt::GuardedServer> EngineServer(const std::string& mode) {
    grace = "5";
    auto g = Server(mode);
    wt::WriteFile(g->Dir() + "ENGINE.TXT", "");
    return g;
  }

  // Starts the guardian over a server nobody is on and waits until its first
  // server has been ended for the update (the first check comes half a
  // minute after the start).
  static void InstallUntilEndedForTheUpdate(wt::GuardedServer& g) {
    wt::WriteFile(g.Dir() + "PLAYERS.TXT", "0 0");
    ASSERT_TRUE(g.Install());
    const DWORD first = g.WaitForLaunch(1, 60000);
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(wt::Watched(first).WaitEnd(90000)) << "not ended for the update";
  }

  // After the put-back: the old build's files are back, the new build is
  // refused, the rollback is told once, and the server launched on the old
  // build runs on, answering, past the grace the new build had.
  void OldBuildStays(const wt::GuardedServer& g, const wt::LogSince& log) {
    EXPECT_EQ(wt::ReadFile(g.Dir() + "swds.dll"), "build 100\r\n");
    EXPECT_EQ(wt::ReadFile(g.Dir() + kRefusedFile), "101\r\n");
    EXPECT_NE(wt::ReadFile(g.Dir() + kAppManifest).find("\"100\""), std::string::npos);
    // Every launch of the new build came, and ended, before its end was
    // seen: the last launch, once it runs, is the old build's.
    DWORD old = 0;
    ASSERT_TRUE(wt::WaitFor(
        [&] {
          old = g.ServerPids().back();
          return wt::Watched(old).Running();
        },
        60000))
        << "the old build not launched";
    wt::Watched running(old);
    EXPECT_TRUE(wt::Answers(g.Port(), 10000));
    const size_t launches = g.ServerPids().size();
    Sleep(std::stoi(grace) * 1000 + 3000);
    EXPECT_TRUE(running.Running());
    EXPECT_EQ(g.ServerPids().size(), launches);
    const std::vector<wt::LoggedEvent> back = log.WithId(EventId::UpdateRolledBack);
    ASSERT_EQ(back.size(), 1u);
    ASSERT_EQ(back[0].strings.size(), 4u);
    EXPECT_EQ(back[0].strings[0], "100");
    EXPECT_EQ(back[0].strings[1], "101");
    EXPECT_TRUE(back[0].strings[2].starts_with("the new build did not answer in time")) << back[0].strings[2];
    EXPECT_EQ(back[0].strings[3], "-");  // every file put back
    EXPECT_TRUE(log.WithId(EventId::UpdateFailed).empty());
  }
};

TEST_F(UpdateGuardian, NewerBuildWaitsForTheEmptyServerAndRuns) {
  wt::LogSince log;
  auto g = Server("");
  ASSERT_TRUE(g->Install());
  const DWORD first = g->WaitForLaunch(1, 60000);
  ASSERT_NE(first, 0u);
  wt::Watched one(first);
  // The first check within a minute; with two people on it waits.
  ASSERT_TRUE(wt::WaitFor([&] { return !log.WithId(EventId::UpdateFound).empty(); }, 70000));
  EXPECT_EQ(log.WithId(EventId::UpdateFound)[0].strings, (std::vector<std::string>{"100", "101"}));
  ASSERT_TRUE(wt::WaitFor([&] { return !log.WithId(EventId::UpdateWaiting).empty(); }, 60000));
  Sleep(3000);
  EXPECT_TRUE(one.Running());
  EXPECT_EQ(wt::ReadFile(g->Dir() + "swds.dll"), "build 100\r\n");

  wt::WriteFile(g->Dir() + "PLAYERS.TXT", "0 0");
  ASSERT_TRUE(one.WaitEnd(15000)) << "not ended once empty";
  const DWORD second = g->WaitForLaunch(2, 60000);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(wt::ReadFile(g->Dir() + "swds.dll"), "build 101\r\n");
  EXPECT_NE(wt::ReadFile(g->Dir() + kAppManifest).find("\"101\""), std::string::npos);
  // The engine's files of the old build lie aside.
  EXPECT_EQ(wt::ReadFile(g->Dir() + kSetAsideFolder + "swds.dll"), "build 100\r\n");
  EXPECT_EQ(wt::ReadFile(g->Dir() + kSetAsideFolder + "cstrike\\dlls\\mp.dll"), "game 100\r\n");
  EXPECT_TRUE(wt::FileExists(g->Dir() + kSetAsideFolder + "hlds.exe"));
  ASSERT_EQ(log.WithId(EventId::UpdateEnding).size(), 1u);
  ASSERT_TRUE(wt::WaitFor([&] { return !log.WithId(EventId::Updated).empty(); }, 60000));
  EXPECT_EQ(log.WithId(EventId::Updated)[0].strings[0], "100");
  EXPECT_EQ(log.WithId(EventId::Updated)[0].strings[1], "101");

  // It answers within its grace: it stays, on the new build.
  wt::Watched two(second);
  Sleep(20000);
  EXPECT_TRUE(two.Running());
  EXPECT_EQ(g->ServerPids().size(), 2u);
  EXPECT_TRUE(log.WithId(EventId::UpdateRolledBack).empty());
  EXPECT_EQ(wt::ReadFile(g->Dir() + "swds.dll"), "build 101\r\n");
  EXPECT_NE(wt::ReadFile(g->Dir() + kClientLogName).find("Success! App '90' fully installed."), std::string::npos);
  // The update's end is told once, as the update's: no "ended unexpectedly"
  // after it, and /Status names the update as the last restart.
  EXPECT_TRUE(log.WithId(EventId::ServerRelaunched).empty()) << log.WithId(EventId::ServerRelaunched)[0].strings[1];
  const wt::Captured status = wt::RunCaptured("\"" + wt::BinFolder() + "Zenthrop.com\" /Status", false);
  EXPECT_NE(status.out.find("| 重启 1 次，最近一次: 更新 "), std::string::npos) << status.out;
}

TEST_F(UpdateGuardian, FullDiskPutsTheOldFilesBack) {
  wt::LogSince log;
  auto g = Server("mode disk\r\n");
  ASSERT_NO_FATAL_FAILURE(InstallUntilEndedForTheUpdate(*g));
  const DWORD second = g->WaitForLaunch(2, 60000);
  ASSERT_NE(second, 0u);
  ASSERT_TRUE(wt::WaitFor([&] { return !log.WithId(EventId::UpdateRolledBack).empty(); }, 60000));
  const std::vector<wt::LoggedEvent> failed = log.WithId(EventId::UpdateFailed);
  ASSERT_EQ(failed.size(), 1u);
  ASSERT_EQ(failed[0].strings.size(), 6u);
  EXPECT_EQ(failed[0].strings[2].substr(0, 2), "8 ");
  EXPECT_EQ(failed[0].strings[3], "Error! App '90' state is 0x202 after update job.");
  EXPECT_EQ(failed[0].strings[4].substr(0, 5), "0x202");
  EXPECT_EQ(failed[0].strings[5], "4");
  EXPECT_EQ(wt::ReadFile(g->Dir() + "swds.dll"), "build 100\r\n");
  EXPECT_EQ(wt::ReadFile(g->Dir() + "cstrike\\dlls\\mp.dll"), "game 100\r\n");
  EXPECT_EQ(wt::ReadFile(g->Dir() + kRefusedFile), "101\r\n");
  EXPECT_NE(wt::ReadFile(g->Dir() + kAppManifest).find("\"100\""), std::string::npos);
  EXPECT_TRUE(wt::FileExists(g->Dir() + kSetAsideFolder + kAppManifest));
  wt::Watched two(second);
  Sleep(20000);  // the old build stays
  EXPECT_TRUE(two.Running());
  EXPECT_EQ(g->ServerPids().size(), 2u);
}

TEST_F(UpdateGuardian, InstallWithoutTheEngineIsPutBack) {
  wt::LogSince log;
  auto g = EngineServer("mode missing_file\r\n");
  ASSERT_NO_FATAL_FAILURE(InstallUntilEndedForTheUpdate(*g));
  // The client says it installed the build; the server cannot start on it
  // and ends at once, again and again, until its grace is over.
  ASSERT_TRUE(wt::WaitFor([&] { return !log.WithId(EventId::UpdateRolledBack).empty(); }, 60000));
  ASSERT_EQ(log.WithId(EventId::Updated).size(), 1u);
  EXPECT_GE(g->ServerPids().size(), 3u) << "the new build launched once only";
  ASSERT_NO_FATAL_FAILURE(OldBuildStays(*g, log));
  EXPECT_EQ(wt::ReadFile(g->Dir() + kSetAsideFolder + "swds.dll"), "build 100\r\n");
}

TEST_F(UpdateGuardian, NewServerThatDoesNotAnswerIsPutBack) {
  wt::LogSince log;
  auto g = EngineServer("mode silent_server\r\n");
  ASSERT_NO_FATAL_FAILURE(InstallUntilEndedForTheUpdate(*g));
  const DWORD second = g->WaitForLaunch(2, 60000);
  ASSERT_NE(second, 0u);
  wt::Watched silent(second);
  ASSERT_TRUE(silent.WaitEnd(30000)) << "the silent server not ended";
  ASSERT_TRUE(wt::WaitFor([&] { return !log.WithId(EventId::UpdateRolledBack).empty(); }, 60000));
  const std::vector<wt::LoggedEvent> ended = log.WithId(EventId::ServerNotAnswering);
  ASSERT_EQ(ended.size(), 1u);
  // The third string, the server's last lines, is a blank without its log.
  EXPECT_EQ(ended[0].strings, (std::vector<std::string>{std::to_string(second), "5", " "}));
  // It was asked, and said nothing.
  EXPECT_GT(g->Queries(second), 0);
  EXPECT_EQ(g->Queries(second), g->Queries(second, "none"));
  ASSERT_NO_FATAL_FAILURE(OldBuildStays(*g, log));
  EXPECT_EQ(g->ServerPids().size(), 3u);
  EXPECT_EQ(log.WithId(EventId::ServerNotAnswering).size(), 1u);
}

TEST_F(UpdateGuardian, NothingRunsWithoutTheClient) {
  auto g = Server("", false);
  wt::WriteFile(g->Dir() + "PLAYERS.TXT", "0 0");
  ASSERT_TRUE(g->Install());
  const DWORD first = g->WaitForLaunch(1, 60000);
  ASSERT_NE(first, 0u);
  Sleep(70000);
  EXPECT_EQ(g->ServerPids().size(), 1u);
  EXPECT_FALSE(wt::FileExists(g->Dir() + kClientLogName));
  EXPECT_FALSE(wt::FileExists(clientDir + "STEAMCMD.LOG"));
  EXPECT_FALSE(wt::FileExists(g->Dir() + kSetAsideFolder));
}

// A server that answers only on its own address (+ip) is asked there: the
// people on it are heard, it is not taken for an empty server after ten
// silent seconds, and the new build, asked at the same address, is kept.
TEST_F(UpdateGuardian, AServerOnItsOwnAddressIsAskedThere) {
  wt::LogSince log;
  auto g = Server("", true, " +ip 127.0.0.2");
  ASSERT_TRUE(g->Install());
  const DWORD first = g->WaitForLaunch(1, 20000);
  ASSERT_NE(first, 0u);
  wt::Watched one(first);
  ASSERT_TRUE(wt::WaitFor([&] { return !log.WithId(EventId::UpdateWaiting).empty(); }, 70000))
      << "no wait told: the people on were never heard";
  EXPECT_EQ(log.WithId(EventId::UpdateWaiting)[0].strings, (std::vector<std::string>{"101", "2"}));
  Sleep(15000);
  EXPECT_TRUE(one.Running()) << "ended with people on";
  EXPECT_TRUE(log.WithId(EventId::UpdateEnding).empty());
  EXPECT_EQ(g->Queries(first), g->Queries(first, "challenge") + g->Queries(first, "info"));

  wt::WriteFile(g->Dir() + "PLAYERS.TXT", "0 0");
  ASSERT_TRUE(one.WaitEnd(15000)) << "not ended once empty";
  const DWORD second = g->WaitForLaunch(2, 60000);
  ASSERT_NE(second, 0u);
  wt::Watched two(second);
  Sleep(std::stoi(grace) * 1000 + 5000);
  EXPECT_TRUE(two.Running()) << "the new build was ended";
  EXPECT_GT(g->Queries(second, "info"), 0);
  EXPECT_TRUE(log.WithId(EventId::UpdateRolledBack).empty());
  EXPECT_TRUE(log.WithId(EventId::UpdateUnverified).empty());
  EXPECT_FALSE(wt::FileExists(g->Dir() + kRefusedFile));
}

// A client that is not there: said once, in the record and by the alert's
// words; nothing else of the update runs.
TEST_F(UpdateGuardian, AMissingClientIsToldOnce) {
  wt::LogSince log;
  program = clientDir + "nosuch\\steamcmd.exe";
  auto g = Server("");
  ASSERT_TRUE(g->Install());
  ASSERT_NE(g->WaitForLaunch(1, 20000), 0u);
  ASSERT_TRUE(wt::WaitFor([&] { return !log.WithId(EventId::UpdateCheckFailed).empty(); }, 70000));
  const std::vector<wt::LoggedEvent> failed = log.WithId(EventId::UpdateCheckFailed);
  ASSERT_EQ(failed[0].strings.size(), 1u);
  EXPECT_EQ(failed[0].strings[0].rfind("更新程序 " + program + " 不存在（错误 ", 0), 0u) << failed[0].strings[0];
  EXPECT_TRUE(log.WithId(EventId::UpdateFound).empty());
  EXPECT_EQ(g->ServerPids().size(), 1u);
}

// "Zenthrop /Update" asks the running guardian for a check now; the newer
// build still waits for the people on, and /Status says so.
TEST_F(UpdateGuardian, UpdateAsksForACheckNowAndStatusSaysItWaits) {
  wt::LogSince log;
  auto g = Server("");
  wt::WriteFile(clientDir + "STEAMCMD.TXT", "public 100\r\n");
  ASSERT_TRUE(g->Install());
  const DWORD first = g->WaitForLaunch(1, 20000);
  ASSERT_NE(first, 0u);
  // The first check, half a minute in, finds the same build.
  ASSERT_TRUE(wt::WaitFor([&] { return wt::ReadFile(clientDir + "STEAMCMD.LOG").find("app_info_print") != std::string::npos; },
                          70000));
  Sleep(2000);
  wt::WriteFile(clientDir + "STEAMCMD.TXT", "public 101\r\n");
  // The companion beside the copy: the copy's own registration is the one asked.
  ASSERT_TRUE(CopyFileA((wt::BinFolder() + "Zenthrop.com").c_str(), (g->Dir() + "Zenthrop.com").c_str(), FALSE));
  const std::string com = "\"" + g->Dir() + "Zenthrop.com\"";
  const wt::Captured asked = wt::RunCaptured(com + " /Update", false);
  EXPECT_EQ(asked.code, 0u) << asked.out << asked.err;
  EXPECT_NE(asked.out.find("已请求守护者立即检查游戏更新"), std::string::npos) << asked.out << asked.err;
  ASSERT_TRUE(wt::WaitFor([&] { return !log.WithId(EventId::UpdateFound).empty(); }, 30000)) << "no check came";
  Sleep(3000);
  EXPECT_TRUE(wt::Watched(first).Running()) << "two people on, yet ended";
  const wt::Captured status = wt::RunCaptured(com + " /Status", false);
  EXPECT_NE(status.out.find("有新版本 101，等待空服（已 0 分钟）"), std::string::npos) << status.out;
  const wt::Captured json = wt::RunCaptured(com + " /Status json", false);
  EXPECT_NE(json.out.find("\"update\":{\"state\":\"waiting\",\"offered_build\":101"), std::string::npos) << json.out;
}

TEST_F(UpdateGuardian, AClientFolderOpenToOthersRunsNoClient) {
  wt::LogSince log;
  extraKeys = {wt::Key(kKeyUpdateCheckMinutes, "1")};
  auto g = Server("");
  const std::string folder = clientDir.substr(0, clientDir.size() - 1);
  ASSERT_TRUE(wt::SetList(folder, "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)"));
  ASSERT_TRUE(g->Install());
  ASSERT_NE(g->WaitForLaunch(1, 20000), 0u);
  // The first check's time comes half a minute after the start: refused.
  ASSERT_TRUE(wt::WaitFor([&] { return !log.WithId(EventId::UpdateClientOpen).empty(); }, 70000))
      << "no refusal recorded";
  const std::vector<wt::LoggedEvent> open = log.WithId(EventId::UpdateClientOpen);
  ASSERT_EQ(open.size(), 1u);
  ASSERT_EQ(open[0].strings.size(), 3u);
  EXPECT_EQ(open[0].strings[0], folder);
  EXPECT_NE(open[0].strings[2].find("/inheritance:r"), std::string::npos) << open[0].strings[2];
  // The next check's time passes refused too, told no more.
  Sleep(65000);
  EXPECT_FALSE(wt::FileExists(clientDir + "STEAMCMD.LOG")) << "the client ran";
  EXPECT_EQ(log.WithId(EventId::UpdateClientOpen).size(), 1u);
  EXPECT_EQ(g->ServerPids().size(), 1u) << "the server runs on";
  // That the first check after the fix runs is the watch's and the
  // verdict's (tests/native/upkeep, tests/win/update_client_gate_test.cpp):
  // under Wine the service's process went on refusing a folder this process
  // reads as closed again, which a real Windows run is to show.
}

}  // namespace

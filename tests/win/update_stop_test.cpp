// A stop of the real guardian under Wine while its server is down for the
// game's update: the client's stand-in (tools/steamcmd) hangs mid-install
// with a new engine library half written. Once the service has stopped, the
// client is gone and the old build's files are back, none refused, and the
// old build is started once more, unguarded, as a running server is left at
// a stop; the server's end for the update was alerted to a stub.
#include <gtest/gtest.h>

#include "guardian/ServiceIdentity.h"
#include "record/EventRecord.h"
#include "support/AlertStub.h"
#include "support/EventLogReader.h"
#include "support/GuardedServer.h"
#include "support/ServiceTest.h"
#include "support/WinTest.h"
#include "upkeep/ClientRunner_win.h"
#include "upkeep/UpdateJobs_win.h"

using namespace zn;

namespace {

// The process id of the client's last run, from its stand-in's log.
DWORD LastClientPid(const std::string& clientLog) {
  const size_t at = clientLog.rfind("pid=");
  return at == std::string::npos ? 0 : strtoul(clientLog.c_str() + at + 4, nullptr, 10);
}

TEST(UpdateStop, AStopMidInstallEndsTheClientAndLeavesTheOldBuildsFiles) {
  wt::LogSince log;
  wt::HttpStub stub;
  const std::string clientDir = wt::MakeFolder("update_stop_client");
  const std::string client = clientDir + "steamcmd.exe";
  ASSERT_TRUE(CopyFileA((wt::BinFolder() + "steamcmd.exe").c_str(), client.c_str(), FALSE));
  wt::WriteFile(clientDir + "STEAMCMD.TXT", "public 101\r\nmode hang_update\r\n");
  wt::GuardedServer g("update_stop", {wt::Key(kKeyUpdateProgram, client.c_str())});
  wt::SetAlertKeys(g.Dir() + kSettingsFileName, stub.Url(), "通用");
  CreateDirectoryA((g.Dir() + "steamapps").c_str(), nullptr);
  wt::WriteFile(g.Dir() + kAppManifest, "\"AppState\"\n{\n\t\"buildid\"\t\t\"100\"\n}\n");
  wt::WriteFile(g.Dir() + "swds.dll", "build 100\r\n");
  wt::WriteFile(g.Dir() + "PLAYERS.TXT", "0 0");

  ASSERT_TRUE(g.Install());
  const DWORD first = g.WaitForLaunch(1, 60000);
  ASSERT_NE(first, 0u);
  wt::Watched server(first);
  ASSERT_TRUE(server.WaitEnd(90000)) << "not ended for the update";
  // The install has begun: its half-written library is there.
  ASSERT_TRUE(wt::WaitFor([&] { return wt::ReadFile(g.Dir() + "swds.dll") == "build 101 partial\r\n"; }, 60000));
  const DWORD clientPid = LastClientPid(wt::ReadFile(clientDir + "STEAMCMD.LOG"));
  ASSERT_NE(clientPid, 0u);
  ASSERT_TRUE(gt::Alive(clientPid));

  // Wine's net.exe returns once the stop is pending.
  EXPECT_EQ(wt::Run(std::string("net stop ") + kServiceName), 0u);
  ASSERT_TRUE(wt::WaitForServiceState(kServiceName, SERVICE_STOPPED, 60000));
  EXPECT_FALSE(gt::Alive(clientPid)) << "the client outlived the service";
  EXPECT_EQ(wt::ReadFile(g.Dir() + "swds.dll"), "build 100\r\n");
  EXPECT_NE(wt::ReadFile(g.Dir() + kAppManifest).find("\"100\""), std::string::npos);
  EXPECT_FALSE(wt::FileExists(g.Dir() + kRefusedFile)) << "a build nobody judged was refused";
  // The old build, started once after its files were back, runs on with
  // nobody guarding it.
  ASSERT_TRUE(wt::WaitFor([&] { return g.ServerPids().size() == 2u; }, 10000)) << "no server left after the stop";
  wt::Watched left(g.ServerPids()[1]);
  EXPECT_TRUE(left.Running());
  EXPECT_TRUE(wt::Answers(g.Port(), 10000));
  ASSERT_TRUE(wt::WaitFor([&] { return !log.WithId(EventId::StartedAtStop).empty(); }, 5000));
  EXPECT_EQ(log.WithId(EventId::StartedAtStop)[0].strings[0], std::to_string(g.ServerPids()[1]));
  Sleep(3000);
  EXPECT_EQ(g.ServerPids().size(), 2u) << "started more than once";

  ASSERT_TRUE(wt::WaitFor([&] { return !log.WithId(EventId::UpdateStopped).empty(); }, 60000));
  const wt::LoggedEvent stopped = log.WithId(EventId::UpdateStopped)[0];
  ASSERT_EQ(stopped.strings.size(), 4u);
  EXPECT_EQ(stopped.strings[0], "100");
  EXPECT_EQ(stopped.strings[1], "101");
  EXPECT_EQ(stopped.strings[3], "-");  // every file put back

  // The end for the update went out as an alert; the stop itself is none.
  const std::vector<wt::HttpStub::Request> alerts = stub.WaitForRequests(1, 10000);
  ASSERT_EQ(alerts.size(), 1u);
  const std::string text = wt::BodyField(alerts[0], "text");
  EXPECT_NE(text.find("游戏有新版本，已结束服务器进行更新\n版本 100 → 101，等待空服 0 分钟"), std::string::npos) << text;
  EXPECT_EQ(wt::BodyField(alerts[0], "event"), "update_ending");
}

}  // namespace

// The update's client side under Wine, against the client's stand-in
// (tools/steamcmd) in every mode: the check sees the offered build though a
// stale cache is there, a branch's build, a client whose app info never comes
// and one that hangs, ended by its limit; the update's runs until the
// manifest shows the build, a full disk after four runs, and a success with
// a file missing, which the exit code and the manifest cannot tell.
#include <gtest/gtest.h>

#include "process/ProcessApi_win.h"
#include "support/GuardianTest.h"
#include "support/WinTest.h"
#include "upkeep/ClientRunner_win.h"
#include "upkeep/UpdateCheck.h"

using namespace zn;

namespace {

struct UpdateClient : ::testing::Test {
  std::string clientDir, serverDir;
  ClientTask task;
  std::unique_ptr<WinClientRunner> runner;

  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    clientDir = wt::MakeFolder("client_" + name);
    serverDir = wt::MakeFolder("server_" + name);
    ASSERT_TRUE(CopyFileA((wt::BinFolder() + "steamcmd.exe").c_str(), (clientDir + "steamcmd.exe").c_str(), FALSE));
    CreateDirectoryA((serverDir + "steamapps").c_str(), nullptr);
    wt::WriteFile(serverDir + "steamapps\\appmanifest_90.acf", "\"AppState\"\n{\n\t\"buildid\"\t\t\"100\"\n}\n");
    wt::WriteFile(serverDir + "swds.dll", "build 100\r\n");
    task = {.program = clientDir + "steamcmd.exe", .serverFolder = serverDir, .game = "cstrike", .branch = "", .validate = false};
    runner = std::make_unique<WinClientRunner>(WinProcessApi::Instance(), serverDir + kClientLogName);
  }
  void Mode(const std::string& lines) { wt::WriteFile(clientDir + "STEAMCMD.TXT", lines); }
  std::string ClientLog() const { return wt::ReadFile(clientDir + "STEAMCMD.LOG"); }
};

TEST_F(UpdateClient, CheckSeesTheOfferedBuildThroughAStaleCache) {
  Mode("public 101\r\nbeta 205\r\n");
  CreateDirectoryA((clientDir + "appcache").c_str(), nullptr);
  wt::WriteFile(clientDir + "appcache\\appinfo.vdf",
                "\"90\"\n{\n\"depots\" { \"branches\" { \"public\" { \"buildid\" \"100\" } } }\n}\n");
  const CheckResult r = CheckForUpdate(*runner, task, std::nullopt);
  EXPECT_TRUE(r.run.started);
  EXPECT_EQ(r.run.exitCode, 0u);
  EXPECT_EQ(r.installed, 100u);
  EXPECT_EQ(r.offered, 101u);
  EXPECT_EQ(r.step, UpdateStep::Update);
  EXPECT_TRUE(r.failure.empty());
  // In the server folder, its input the null device, its output in the log.
  const std::string log = ClientLog();
  EXPECT_NE(log.find("|cwd=" + serverDir.substr(0, serverDir.size() - 1) + "|"), std::string::npos) << log;
  EXPECT_NE(log.find("|stdin=eof"), std::string::npos) << log;
  EXPECT_NE(log.find("+login anonymous +app_info_update 1 +app_info_print 90 +quit"), std::string::npos);
  EXPECT_NE(wt::ReadFile(serverDir + kClientLogName).find("Loading Steam API...OK"), std::string::npos);
  EXPECT_NE(r.run.output.find("Connecting anonymously to Steam Public...OK"), std::string::npos);

  task.branch = "beta";
  EXPECT_EQ(CheckForUpdate(*runner, task, std::nullopt).offered, 205u);
  task.branch = "";
  EXPECT_EQ(CheckForUpdate(*runner, task, 101u).step, UpdateStep::Refused);
}

TEST_F(UpdateClient, AppInfoThatNeverComes) {
  Mode("mode appinfo_timeout\r\n");
  const CheckResult r = CheckForUpdate(*runner, task, std::nullopt);
  EXPECT_EQ(r.run.exitCode, 1u);
  EXPECT_EQ(r.failure, "ERROR! Timed out waiting for AppInfo update.");
  EXPECT_EQ(r.step, UpdateStep::Unknown);
}

TEST_F(UpdateClient, AHungClientIsEndedByItsLimit) {
  Mode("mode hang\r\n");
  const DWORD start = GetTickCount();
  const CheckResult r = CheckForUpdate(*runner, task, std::nullopt, 3000);
  printf("ended after %lu ms\n", GetTickCount() - start);
  EXPECT_TRUE(r.run.timedOut);
  EXPECT_EQ(r.step, UpdateStep::Unknown);
  const std::string log = ClientLog();
  const DWORD pid = strtoul(log.substr(log.find("pid=") + 4).c_str(), nullptr, 10);
  ASSERT_NE(pid, 0u);
  EXPECT_FALSE(gt::Alive(pid));
  EXPECT_NE(log.find("|stdin=eof"), std::string::npos) << log;
}

TEST_F(UpdateClient, UpdateRunsUntilTheManifestShowsTheBuild) {
  struct Row {
    const char* mode;
    bool installed;
    int runs;
    uint32_t exitCode;
    const char* failure;
    const char* engine;  // swds.dll afterwards; "" missing
  };
  const Row rows[] = {
      {"public 101\r\n", true, 1, 0, "", "build 101\r\n"},
      {"runs 3\r\npublic 101\r\n", true, 3, 0, "", "build 101\r\n"},
      {"mode disk\r\n", false, 4, 8, "Error! App '90' state is 0x202 after update job.", "build 100\r\n"},
      // Told apart only by the server that then does not come up.
      {"mode missing_file\r\n", true, 1, 0, "", ""},
      // The server then says nothing.
      {"mode silent_server\r\n", true, 1, 0, "", "build 101 silent\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    SetUp();
    Mode(row.mode);
    const UpdateResult r = RunUpdate(*runner, task, 101);
    EXPECT_EQ(r.installed, row.installed);
    EXPECT_EQ(r.runs, row.runs);
    EXPECT_EQ(r.last.exitCode, row.exitCode);
    EXPECT_EQ(r.failure, row.failure);
    EXPECT_EQ(r.build, row.installed ? 101u : 100u);
    EXPECT_EQ(wt::ReadFile(serverDir + "swds.dll"), row.engine);
    if (!r.failure.empty()) {
      EXPECT_EQ(StateWords(*StateCodeOf(r.failure)), "not enough disk space / 磁盘空间不足");
    }
    const std::string log = ClientLog();
    EXPECT_NE(log.find("+force_install_dir \"" + serverDir + "\\\" +login anonymous +app_update 90 +quit"),
              std::string::npos)
        << log;
  }
}

}  // namespace

// /Status under Wine with three guardians on one host: one running, one
// stopped, one whose server is switched off. The lines, the JSON (written
// where a real JSON parser reads it afterwards, see CMakeLists.txt), and the
// exit codes, from the console companion and from the window program.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "settings/SettingsKeys.h"
#include "support/GuardedServer.h"
#include "support/ServiceTest.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  for (size_t pos = 0, end; (end = text.find("\r\n", pos)) != std::string::npos; pos = end + 2)
    out.push_back(text.substr(pos, end - pos));
  return out;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The server folder as the settings name it: the folder without its last separator.
std::string Folder(const wt::GuardedServer& s) { return s.Dir().substr(0, s.Dir().size() - 1); }

// Where the JSON goes for the parser that checks it after this program:
// Wine's drive Z: is the Linux root.
std::string JsonOutPath() {
  char buf[MAX_PATH] = {};
  return GetEnvironmentVariableA("ZN_STATUS_JSON_OUT", buf, sizeof buf) ? buf : "";
}

}  // namespace

TEST(StatusCommand, ThreeGuardiansLinesJsonAndExitCodes) {
  const std::string com = wt::BinFolder() + "Zenthrop.com";
  // Nothing installed yet.
  wt::Captured none = wt::RunCaptured(Quoted(com) + " /Status", false);
  EXPECT_EQ(none.code, 3u);
  EXPECT_EQ(none.out, "本机没有安装守护者。\r\n");

  wt::GuardedServer one("状态一", {}), two("状态二", {}), three("状态三", {});
  ASSERT_TRUE(one.Install());
  ASSERT_TRUE(two.Install());
  ASSERT_TRUE(three.Install());
  for (wt::GuardedServer* s : {&one, &two, &three}) ASSERT_NE(s->WaitForLaunch(1, 60000), 0u);

  // All three up: 0.
  wt::Captured all = wt::RunCaptured(Quoted(com) + " /status", false);
  EXPECT_EQ(all.code, 0u) << all.out;
  ASSERT_EQ(Lines(all.out).size(), 3u) << all.out;

  // ZNTP2 stopped (its server goes on running unguarded); ZNTP3's server
  // switched off by hand.
  ASSERT_TRUE(wt::StopService("ZNTP2"));
  ASSERT_TRUE(wt::WaitForServiceState("ZNTP2", SERVICE_STOPPED, 60000));
  const DWORD threes = three.ServerPids().back();
  gt::SetKey(three.Dir() + kSettingsFileName, kKeyStartServer, "0");
  ASSERT_TRUE(wt::WaitFor([&] { return !gt::Alive(threes); }, 60000));

  wt::Captured text = wt::RunCaptured(Quoted(com) + " /Status", false);
  EXPECT_EQ(text.code, 1u) << text.out;
  const std::vector<std::string> lines = Lines(text.out);
  ASSERT_EQ(lines.size(), 3u) << text.out;
  EXPECT_EQ(lines[0].rfind("ZNTP  运行中  " + Folder(one) + "  | 服务器运行中 (进程 " +
                               std::to_string(one.ServerPids().back()) + "，已运行 ",
                           0),
            0u)
      << lines[0];
  EXPECT_NE(lines[0].find("| 玩家 0/12，机器人 0，地图 de_dust2  | 重启 0 次"), std::string::npos) << lines[0];
  // Stopped: the guardian cannot say; its server still answers its query.
  EXPECT_EQ(lines[1], "ZNTP2  已停止  " + Folder(two) + "  | 服务器运行中  | 玩家 0/12，机器人 0，地图 de_dust2  | 守护者数据不可用");
  // Switched off: said so, and its end no restart but a switch-off.
  EXPECT_EQ(lines[2].rfind("ZNTP3  运行中  " + Folder(three) +
                               "  | 已关闭（启动服务器=0）  | 查询无应答  | 重启 0 次，关闭 1 次（最近一次 ",
                           0),
            0u)
      << lines[2];

  wt::Captured json = wt::RunCaptured(Quoted(com) + " /Status json", false);
  EXPECT_EQ(json.code, 1u);
  EXPECT_EQ(json.out.front(), '{');
  EXPECT_EQ(json.out.back(), '\n');
  if (!JsonOutPath().empty()) wt::WriteFile(JsonOutPath(), json.out);

  // The window program itself, for a shell that names it: the same report
  // and exit code on the output it was given.
  wt::Captured exe = wt::RunCaptured(Quoted(wt::BinFolder() + "Zenthrop.exe") + " /Status", false);
  EXPECT_EQ(exe.code, 1u);
  EXPECT_EQ(Lines(exe.out).size(), 3u) << exe.out;

  // Any other word: the usage on the standard error, nothing gathered, and
  // the usage's own exit code.
  for (const char* word : {" xml", " json extra"}) {
    wt::Captured usage = wt::RunCaptured(Quoted(com) + " /Status" + word, true);
    EXPECT_EQ(usage.code, 2u) << word;
    EXPECT_EQ(usage.out, "") << word;
    EXPECT_EQ(usage.err.rfind("用法：Zenthrop /Status [json]\r\n", 0), 0u) << usage.err;
  }

  // Back on for the folder's end.
  gt::SetKey(three.Dir() + kSettingsFileName, kKeyStartServer, "1");
}

// From the reproduction: two copies on ports of their own, ZNTP2 stopped and
// its server killed, while another server (run by hand from a folder of its
// own) answers on ZNTP2's port: ZNTP2's server is not running, whatever
// answers. Its ZNTP.INI renamed: nothing is asked, and the line says why.
TEST(StatusCommand, AStoppedCopyNeverClaimsAnotherServersAnswer) {
  const std::string com = std::string(1, '"') + wt::BinFolder() + "Zenthrop.com\" /Status";
  wt::GuardedServer one("状态甲", {}), two("状态乙", {});
  ASSERT_TRUE(one.Install());
  ASSERT_TRUE(two.Install());
  ASSERT_NE(one.WaitForLaunch(1, 60000), 0u);
  const DWORD twos = two.WaitForLaunch(1, 60000);
  ASSERT_NE(twos, 0u);
  ASSERT_TRUE(wt::StopService("ZNTP2"));
  ASSERT_TRUE(wt::WaitForServiceState("ZNTP2", SERVICE_STOPPED, 60000));
  ASSERT_TRUE(gt::Kill(twos));

  const std::string otherDir = wt::MakeFolder("状态丙");
  wt::InstallProgram(otherDir);
  wt::Process other = wt::Start("\"" + otherDir + "HLDS.EXE\" -port " + std::to_string(two.Port()), otherDir);
  struct Killed {
    wt::Process& p;
    ~Killed() { p.Kill(); }
  } killed{other};
  ASSERT_TRUE(wt::Answers(two.Port(), 10000)) << "the other server never answered";

  wt::Captured text = wt::RunCaptured(com, false);
  EXPECT_EQ(text.code, 1u) << text.out;
  std::vector<std::string> lines = Lines(text.out);
  ASSERT_EQ(lines.size(), 2u) << text.out;
  EXPECT_EQ(lines[0].rfind("ZNTP  运行中  " + Folder(one) + "  | 服务器运行中 (进程 ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "ZNTP2  已停止  " + Folder(two) + "  | 服务器未运行  | 查询无应答  | 守护者数据不可用");

  const std::string settings = two.Dir() + kSettingsFileName;
  ASSERT_TRUE(MoveFileA(settings.c_str(), (settings + ".old").c_str()));
  text = wt::RunCaptured(com, false);
  EXPECT_EQ(text.code, 1u) << text.out;
  lines = Lines(text.out);
  ASSERT_EQ(lines.size(), 2u) << text.out;
  EXPECT_EQ(lines[1], "ZNTP2  已停止  " + two.Dir() + "  | 服务器状态未知  | 未查询：ZNTP.INI 不存在  | 守护者数据不可用");
  const wt::Captured json = wt::RunCaptured(com + " json", false);
  EXPECT_NE(json.out.find("\"settings\":{\"read\":false,\"reason\":\"missing\"},\"server\":{\"running\":null},"
                          "\"query\":{\"asked\":false}"),
            std::string::npos)
      << json.out;
  MoveFileA((settings + ".old").c_str(), settings.c_str());
}

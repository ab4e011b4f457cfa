// /Status from what it gathered: the lines, the JSON, the exit code, and the
// guardian's figures as they cross the local channel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Utf8.h"
#include "status/StatusReport.h"

using namespace zn;

namespace {

std::string At(int64_t t) { return "T" + std::to_string(t); }

InstanceStatus Running(const char* name) {
  InstanceStatus i;
  i.service = name;
  i.state = kServiceRunningState;
  i.serverFolder = "C:\\cs\\";
  i.source = FiguresSource::Guardian;
  i.figures.running = true;
  i.figures.pid = 812;
  i.figures.uptimeMs = 3723000;
  i.figures.serverStarts = 3;
  i.figures.restarts[static_cast<size_t>(RestartReason::Ended)] = 2;
  i.figures.lastRestartAt = 1700000000;
  i.info = ServerInfo{"srv", "de_dust2", 3, 12, 1};
  return i;
}

}  // namespace

TEST(StatusReport, ExitCodes) {
  EXPECT_EQ(StatusExitCode({}), 3);
  EXPECT_EQ(StatusExitCode({Running("ZNTP"), Running("ZNTP2")}), 0);
  InstanceStatus stopped = Running("ZNTP2");
  stopped.state = 1;
  EXPECT_EQ(StatusExitCode({Running("ZNTP"), stopped}), 1);
  InstanceStatus off = Running("ZNTP3");
  off.figures.running = false;
  EXPECT_EQ(StatusExitCode({off, Running("ZNTP")}), 1);
  // Without the guardian's word, a server whose process runs counts as
  // running; an answer on its port alone does not.
  InstanceStatus unprivileged = Running("ZNTP");
  unprivileged.source = FiguresSource::NeedsAdmin;
  unprivileged.serverProcess = true;
  EXPECT_EQ(StatusExitCode({unprivileged}), 0);
  unprivileged.info.reset();
  EXPECT_EQ(StatusExitCode({unprivileged}), 0);
  unprivileged.serverProcess = false;
  unprivileged.info = ServerInfo{"other", "de_dust2", 0, 12, 0};
  EXPECT_EQ(StatusExitCode({unprivileged}), 1);
  // Settings that cannot be read say nothing of the server.
  InstanceStatus unread = Running("ZNTP");
  unread.source = FiguresSource::Unavailable;
  unread.settings = SettingsState::Missing;
  EXPECT_EQ(StatusExitCode({unread}), 1);
}

TEST(StatusReport, Lines) {
  InstanceStatus stopped;
  stopped.service = "ZNTP2";
  stopped.state = 1;
  stopped.serverFolder = "D:\\二号\\";
  InstanceStatus admin = Running("ZNTP3");
  admin.source = FiguresSource::NeedsAdmin;
  admin.serverProcess = true;
  const std::string text = StatusText({Running("ZNTP"), stopped, admin}, At);
  EXPECT_EQ(text,
            "ZNTP  运行中  C:\\cs\\  | 服务器运行中 (进程 812，已运行 1:02:03)  | 玩家 3/12，机器人 1，地图 de_dust2  | "
            "重启 2 次，最近一次: 服务器结束 T1700000000\r\n"
            "ZNTP2  已停止  D:\\二号\\  | 服务器未运行  | 查询无应答  | 守护者数据不可用\r\n"
            "ZNTP3  运行中  C:\\cs\\  | 服务器运行中  | 玩家 3/12，机器人 1，地图 de_dust2  | 守护者数据需要管理员权限\r\n");
  EXPECT_EQ(StatusText({}, At), std::string(kMsgNoGuardian) + "\r\n");
}

// A stopped guardian whose server is gone, and whatever answers on its port
// or on the default one: never its server. One whose settings cannot be read
// is asked nothing, and says why.
TEST(StatusReport, AnotherServersAnswerIsNeverThisCopys) {
  InstanceStatus gone;
  gone.service = "ZNTP2";
  gone.state = 1;
  gone.serverFolder = "C:\\cs2";
  gone.info = ServerInfo{"other", "de_dust2", 0, 12, 0};  // another server on its port
  InstanceStatus renamed = gone;
  renamed.serverFolder = "C:\\cs2\\";
  renamed.settings = SettingsState::Missing;
  InstanceStatus refused = renamed;
  refused.settings = SettingsState::Refused;
  InstanceStatus held = renamed;
  held.settings = SettingsState::Unreadable;
  held.settingsError = 32;
  InstanceStatus guarded = Running("ZNTP");  // the guardian's word stands
  guarded.settings = SettingsState::Refused;
  const std::string text = StatusText({gone, renamed, refused, held, guarded}, At);
  EXPECT_EQ(text,
            "ZNTP2  已停止  C:\\cs2  | 服务器未运行  | 查询无应答  | 守护者数据不可用\r\n"
            "ZNTP2  已停止  C:\\cs2\\  | 服务器状态未知  | 未查询：ZNTP.INI 不存在  | 守护者数据不可用\r\n"
            "ZNTP2  已停止  C:\\cs2\\  | 服务器状态未知  | 未查询：无权读取 ZNTP.INI  | 守护者数据不可用\r\n"
            "ZNTP2  已停止  C:\\cs2\\  | 服务器状态未知  | 未查询：无法读取 ZNTP.INI（错误 32）  | 守护者数据不可用\r\n"
            "ZNTP  运行中  C:\\cs\\  | 服务器运行中 (进程 812，已运行 1:02:03)  | 未查询：无权读取 ZNTP.INI  | "
            "重启 2 次，最近一次: 服务器结束 T1700000000\r\n");
  EXPECT_EQ(StatusExitCode({gone}), 1);
  const std::string json = StatusJson({gone, renamed, held}, At, GbkToUtf8);
  EXPECT_NE(json.find("\"server\":{\"running\":false},\"query\":{\"answered\":false}"), std::string::npos) << json;
  EXPECT_NE(json.find("\"settings\":{\"read\":false,\"reason\":\"missing\"},\"server\":{\"running\":null},"
                      "\"query\":{\"asked\":false}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"settings\":{\"read\":false,\"reason\":\"unreadable\",\"error\":32}"), std::string::npos)
      << json;
  EXPECT_EQ(json.find("\"other\""), std::string::npos) << json;
}

// A pipe under the guardian's name served by another process: its answer is
// never asked for, and the line says why there are no figures.
TEST(StatusReport, APipeOfAnotherProcessIsRefusedInTheLineAndTheJson) {
  InstanceStatus squatted = Running("ZNTP");
  squatted.source = FiguresSource::NotTheGuardian;
  const std::string text = StatusText({squatted}, At);
  EXPECT_NE(text.find("  | 守护者数据不可信：本地通道由其他进程占用，已拒绝，未发送任何请求\r\n"), std::string::npos)
      << text;
  const std::string json = StatusJson({squatted}, At, GbkToUtf8);
  EXPECT_NE(json.find(reinterpret_cast<const char*>(u8"\"guardian\":{\"available\":false,\"reason\":\"不可信：")),
            std::string::npos)
      << json;
}

TEST(StatusReport, JsonIsUtf8AndEscaped) {
  InstanceStatus odd = Running("ZNTP2");
  odd.serverFolder = "C:\\\"二\"\\";
  odd.info->name = "a\nb\x01";
  const std::string json = StatusJson({odd}, At, GbkToUtf8);
  EXPECT_NE(json.find(reinterpret_cast<const char*>(u8"\"server_folder\":\"C:\\\\\\\"二\\\"\\\\\"")),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"name\":\"a\\nb\\u0001\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"last_restart\":{\"reason\":\"ended\",\"timestamp\":1700000000,\"time\":\"T1700000000\"}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"exit_code\":0}"), std::string::npos);
  EXPECT_EQ(StatusJson({}, At, GbkToUtf8), "{\"guardians\":[],\"exit_code\":3}\n");
}

TEST(StatusReport, FiguresCrossTheChannel) {
  FiguresSnapshot f = Running("ZNTP").figures;
  f.restarts[static_cast<size_t>(RestartReason::TookOver)] = 1;
  f.lastReason = RestartReason::TookOver;
  f.launchFailures = 4;
  f.hangCheck = true;
  const std::optional<FiguresSnapshot> back = ParseFiguresPayload(FiguresPayload(f));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->running, f.running);
  EXPECT_EQ(back->pid, f.pid);
  EXPECT_EQ(back->uptimeMs, f.uptimeMs);
  EXPECT_EQ(back->serverStarts, f.serverStarts);
  EXPECT_EQ(back->restarts, f.restarts);
  EXPECT_EQ(back->launchFailures, 4u);
  EXPECT_TRUE(back->hangCheck);
  EXPECT_EQ(back->lastRestartAt, f.lastRestartAt);
  EXPECT_EQ(back->lastReason, RestartReason::TookOver);
  // A newer guardian's extra keys are passed over; anything not a number is
  // not believed at all.
  EXPECT_TRUE(ParseFiguresPayload("running=1\nfuture=7\n"));
  EXPECT_FALSE(ParseFiguresPayload(""));
  EXPECT_FALSE(ParseFiguresPayload("running=yes\n"));
  EXPECT_FALSE(ParseFiguresPayload("garbage"));
}

// The last end's lines cross the channel in the detailed payload, which a
// /Status of an older build never asks for; the free space in both.
TEST(StatusReport, TheLastLinesCrossTheChannelAndShowWithVerbose) {
  InstanceStatus i = Running("ZNTP");
  i.figures.lastLines = {"one", "two", "第三行 a=b", "four"};
  i.figures.diskFreeBytes = 123456789;
  const std::string plain = FiguresPayload(i.figures);
  EXPECT_EQ(plain.find("last_line"), std::string::npos);
  EXPECT_NE(plain.find("disk_free=123456789\n"), std::string::npos);
  const std::optional<FiguresSnapshot> back = ParseFiguresPayload(FiguresDetailPayload(i.figures));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->lastLines, i.figures.lastLines);
  EXPECT_EQ(back->diskFreeBytes, 123456789u);

  const std::string quiet = StatusText({i}, At);
  EXPECT_EQ(quiet.find("four"), std::string::npos);
  const std::string verbose = StatusText({i}, At, true);
  EXPECT_EQ(verbose.substr(verbose.find("\r\n") + 2), "    two\r\n    第三行 a=b\r\n    four\r\n");

  const std::string json = StatusJson({i}, At, GbkToUtf8);
  EXPECT_NE(json.find(reinterpret_cast<const char*>(u8"\"last_lines\":[\"one\",\"two\",\"第三行 a=b\",\"four\"]")),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"disk_free_bytes\":123456789"), std::string::npos) << json;
  // Without them the document is as before.
  const std::string plainJson = StatusJson({Running("ZNTP")}, At, GbkToUtf8);
  EXPECT_EQ(plainJson.find("last_lines"), std::string::npos);
  EXPECT_EQ(plainJson.find("disk_free"), std::string::npos);
}

// The cores and the priority the guardian gave the server cross the channel
// and show in the line and the JSON; a server given neither shows neither.
TEST(StatusReport, PlacementShowsOnlyWhenSet) {
  InstanceStatus placed = Running("ZNTP");
  placed.figures.affinity = 0x4F;
  placed.figures.priorityClass = 0x8000;
  const std::optional<FiguresSnapshot> back = ParseFiguresPayload(FiguresPayload(placed.figures));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->affinity, 0x4Fu);
  EXPECT_EQ(back->priorityClass, 0x8000u);
  EXPECT_EQ(FiguresPayload(Running("ZNTP").figures).find("affinity"), std::string::npos);

  const std::string text = StatusText({placed}, At);
  EXPECT_NE(text.find("(进程 812，已运行 1:02:03，CPU 0-3, 6，优先级 高于正常)"), std::string::npos) << text;
  const std::string json = StatusJson({placed}, At, GbkToUtf8);
  EXPECT_NE(json.find(reinterpret_cast<const char*>(
                u8"\"cores\":\"0-3, 6\",\"affinity_mask\":79,\"priority\":\"高于正常\",\"priority_class\":32768")),
            std::string::npos)
      << json;
  EXPECT_EQ(StatusJson({Running("ZNTP")}, At, GbkToUtf8).find("cores"), std::string::npos);
}

// The game's build, once the update has read it, crosses the channel and
// shows in the line and the JSON, with the updates' counts.
TEST(StatusReport, BuildShowsOnceKnown) {
  InstanceStatus built = Running("ZNTP");
  built.figures.build = 4321;
  built.figures.updates = {2, 1, 1};
  const std::optional<FiguresSnapshot> back = ParseFiguresPayload(FiguresPayload(built.figures));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->build, 4321u);
  EXPECT_EQ(back->updates, built.figures.updates);
  EXPECT_NE(StatusText({built}, At).find("(进程 812，已运行 1:02:03，版本 4321)"), std::string::npos);
  EXPECT_NE(StatusJson({built}, At, GbkToUtf8).find("\"build\":4321"), std::string::npos);
  EXPECT_EQ(StatusText({Running("ZNTP")}, At).find("版本"), std::string::npos);
  EXPECT_EQ(FiguresPayload(Running("ZNTP").figures).find("build"), std::string::npos);
}

// The update's state in the line and the JSON, once it has one.
TEST(StatusReport, TheUpdatesStateShows) {
  InstanceStatus waiting = Running("ZNTP");
  waiting.figures.build = 100;
  waiting.figures.update = {UpdateState::Waiting, 100, 101, 3, ""};
  EXPECT_NE(StatusText({waiting}, At).find("  | 有新版本 101，等待空服（已 3 分钟）\r\n"), std::string::npos);
  const std::string json = StatusJson({waiting}, At, GbkToUtf8);
  EXPECT_NE(json.find("\"update\":{\"state\":\"waiting\",\"offered_build\":101,\"minutes\":3,\"text\":\"" +
                      GbkToUtf8("有新版本 101，等待空服（已 3 分钟）") + "\"}"),
            std::string::npos)
      << json;
  InstanceStatus plain = Running("ZNTP");
  EXPECT_EQ(StatusJson({plain}, At, GbkToUtf8).find("\"update\""), std::string::npos);
  EXPECT_EQ(StatusText({plain}, At).find("更新"), std::string::npos);
}

TEST(StatusReport, TheWordsAfterStatus) {
  using P = std::vector<std::string>;
  EXPECT_EQ(StatusFormOf(P{"/Status"}), StatusForm::Text);
  EXPECT_EQ(StatusFormOf(P{"/Status", "json"}), StatusForm::Json);
  EXPECT_EQ(StatusFormOf(P{"/status", "JSON"}), StatusForm::Json);
  EXPECT_EQ(StatusFormOf(P{"/Status", "Json"}), StatusForm::Json);
  EXPECT_EQ(StatusFormOf(P{"/Status", "-v"}), StatusForm::Verbose);
  EXPECT_EQ(StatusFormOf(P{"/Status", "/V"}), StatusForm::Verbose);
  for (const P& p : {P{"/Status", "xml"}, P{"/Status", "jsonx"}, P{"/Status", ""}, P{"/Status", "json", "x"}, P{"/Status", "-v", "json"},
                     P{"/Status", "/json"}})
    EXPECT_EQ(StatusFormOf(p), StatusForm::Usage) << p[1];
  EXPECT_EQ(kStatusUsageExitCode, 2);
  EXPECT_NE(std::string(kMsgStatusUsage).find("/Status [json]"), std::string::npos);
}

// The alerts' messages and requests as pure functions: which robot an
// address or a type names, the JSON and URL text, one request per robot kind,
// the 2,048-byte cut, the keyword and the merged count.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "FakeAlerts.h"
#include "alerts/AlertSink.h"
#include "alerts/AlertText.h"
#include "alerts/Json.h"
#include "alerts/Request.h"
#include "alerts/Robots.h"

using namespace zn;

namespace {

struct ChoiceCase {
  const char* type;
  const char* address;
  RobotKind kind;
};

TEST(AlertRobots, TheTypeNamesTheRobotElseTheAddressHostDoes) {
  const ChoiceCase cases[] = {
      {"", "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=K", RobotKind::WeCom},
      {"", "https://oapi.dingtalk.com/robot/send?access_token=T", RobotKind::DingTalk},
      {"", "https://open.feishu.cn/open-apis/bot/v2/hook/T", RobotKind::Feishu},
      {"", "https://open.larksuite.com/open-apis/bot/v2/hook/T", RobotKind::Feishu},
      {"", "HTTPS://OAPI.DingTalk.COM:443/robot/send?access_token=T", RobotKind::DingTalk},
      {"", "https://example.org/hook", RobotKind::Plain},
      // A host that only ends like a robot's is not the robot.
      {"", "https://evil-qyapi.weixin.qq.com.example/x", RobotKind::Plain},
      {"", "http://127.0.0.1:8080/", RobotKind::Plain},
      {"企业微信", "http://127.0.0.1:8080/", RobotKind::WeCom},
      {"钉钉", "http://127.0.0.1:8080/", RobotKind::DingTalk},
      {"飞书", "http://127.0.0.1:8080/", RobotKind::Feishu},
      {"通用", "https://oapi.dingtalk.com/robot/send", RobotKind::Plain},
      // An unknown type falls back on the host.
      {"Slack", "https://open.feishu.cn/x", RobotKind::Feishu},
  };
  for (const ChoiceCase& c : cases) {
    AlertSettings s;
    s.Type = c.type;
    s.Address = c.address;
    EXPECT_EQ(ChooseRobot(s).kind, c.kind) << c.type << " " << c.address;
  }
}

TEST(AlertRobots, TheRecordNamesAnAddressWithoutItsToken) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=SECRETKEY", "https://qyapi.weixin.qq.com/…"},
      {"https://open.feishu.cn/open-apis/bot/v2/hook/SECRETTOKEN", "https://open.feishu.cn/…"},
      {"http://user:password@10.0.0.5:8080/hook?x=1", "http://10.0.0.5:8080/…"},
      {"http://[::1]:8080/h", "http://[::1]:8080/…"},
      {"not an address", "?"},
  };
  for (const auto& [address, shown] : cases) EXPECT_EQ(AddressForRecord(address), shown) << address;
  EXPECT_EQ(AddressHost("http://[::1]:8080/h"), "[::1]");
}

TEST(AlertJson, EscapesQuotesBackslashesAndControlsAndKeepsChinese) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"C:\\hlds\\", "C:\\\\hlds\\\\"},
      {"a\nb\r\tc", "a\\nb\\r\\tc"},
      {std::string("x\x01y\x1f", 4), "x\\u0001y\\u001f"},
      {U8(u8"服务器“崩溃”"), U8(u8"服务器“崩溃”")},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(JsonEscape(in), out) << in;
}

TEST(AlertJson, CutsAtACharacterBoundaryWithinTheLimit) {
  const std::string zhong = U8(u8"中");  // 3 bytes
  struct Case {
    std::string in;
    size_t limit;
    std::string out;
  };
  const Case cases[] = {
      {"abcdef", 6, "abcdef"},
      {"abcdefg", 6, "abc" + U8(u8"…")},
      {zhong + zhong + zhong, 9, zhong + zhong + zhong},
      // 10 bytes: room for 7 before the ellipsis, which is two characters and a third's first byte.
      {zhong + zhong + zhong + zhong, 10, zhong + zhong + U8(u8"…")},
      {zhong + zhong + zhong + zhong, 11, zhong + zhong + U8(u8"…")},
      {zhong + zhong + zhong + zhong, 12, zhong + zhong + zhong + zhong},
  };
  for (const Case& c : cases) EXPECT_EQ(CutUtf8(c.in, c.limit), c.out) << c.limit;
}

TEST(AlertJson, UrlEncodesAllButTheUnreserved) {
  EXPECT_EQ(UrlEncode("aZ09-_.~"), "aZ09-_.~");
  EXPECT_EQ(UrlEncode("a+b/c=="), "a%2Bb%2Fc%3D%3D");
  EXPECT_EQ(UrlEncode(" \n"), "%20%0A");
}

TEST(AlertJson, ReadsAReplysCodeAndMessage) {
  EXPECT_EQ(JsonNumberField("{\"errcode\":0,\"errmsg\":\"ok\"}", "errcode"), 0);
  EXPECT_EQ(JsonNumberField("{ \"errcode\" : 93000 , \"errmsg\":\"invalid webhook url\"}", "errcode"), 93000);
  EXPECT_EQ(JsonNumberField("{\"code\":-1}", "code"), -1);
  EXPECT_EQ(JsonNumberField("{\"msg\":\"code\",\"code\":19021}", "code"), 19021);
  EXPECT_EQ(JsonNumberField("{\"code\":\"7\"}", "code"), std::nullopt);
  EXPECT_EQ(JsonNumberField("{}", "code"), std::nullopt);
  EXPECT_EQ(JsonStringField("{\"errmsg\":\"bad \\\"key\\\"\\n\\u0041\"}", "errmsg"), "bad \"key\"\nA");
  EXPECT_EQ(JsonStringField("{\"errmsg\":5}", "errmsg"), std::nullopt);
}

// A reply cut short anywhere is read within its bytes: each is held in a
// block of exactly its size, so a read past the end is AddressSanitizer's.
TEST(AlertJson, AReplyCutShortIsReadWithinItsBytes) {
  struct Cut {
    const char* reply;
    std::optional<std::string> message;
    std::optional<int64_t> code;
  };
  const Cut cuts[] = {
      {"{\"errcode\":1,\"errmsg\":", std::nullopt, 1},
      {"{\"errcode\":1,\"errmsg\": \r\n", std::nullopt, 1},
      {"{\"errmsg\":\"", "", std::nullopt},
      {"{\"errmsg\":\"half", "half", std::nullopt},
      {"{\"errmsg\":\"a\\", "a\\", std::nullopt},
      {"{\"errmsg\":\"\\u0041", "A", std::nullopt},
      {"{\"errmsg\"", std::nullopt, std::nullopt},
      {"{\"errcode\":", std::nullopt, std::nullopt},
      {"{\"errcode\":-", std::nullopt, std::nullopt},
  };
  for (const Cut& c : cuts) {
    const std::string text = c.reply;
    std::unique_ptr<char[]> exact(new char[text.size()]);
    std::memcpy(exact.get(), text.data(), text.size());
    const std::string_view reply(exact.get(), text.size());
    EXPECT_EQ(JsonStringField(reply, "errmsg"), c.message) << c.reply;
    EXPECT_EQ(JsonNumberField(reply, "errcode"), c.code) << c.reply;
  }
}

// --- One request per robot kind --------------------------------------------

AlertMessage Message(const std::string& text) {
  AlertMessage m;
  m.kind = AlertKind::Ended;
  m.text = text;
  m.place = {"HOST", "ZNTP2", "C:\\hlds\\"};
  m.time = "2026-11-01 03:12:05";
  m.merged = 3;
  return m;
}

struct RequestCase {
  const char* name;
  const char* address;
  const char* secret;
  RobotKind kind;
  std::string url;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

TEST(AlertRequests, OneRequestPerRobotKind) {
  // The text holds a quote, a backslash, a line break and Chinese; the
  // signer shows the key and the message it signed ("\n" between).
  const std::string text = "崩溃 \"x\" C:\\a\nb";
  const std::string content = U8(u8"崩溃 \\\"x\\\" C:\\\\a\\nb");
  const RequestCase cases[] = {
      {"wecom", "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=K", "", RobotKind::WeCom,
       "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=K",
       "{\"msgtype\":\"text\",\"text\":{\"content\":\"" + content + "\"}}", {}},
      // The group robot of WeCom has no signing: the secret is not sent anywhere.
      {"wecom_secret_unsent", "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=K", "SEC", RobotKind::WeCom,
       "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=K",
       "{\"msgtype\":\"text\",\"text\":{\"content\":\"" + content + "\"}}", {}},
      {"dingtalk", "https://oapi.dingtalk.com/robot/send?access_token=T", "", RobotKind::DingTalk,
       "https://oapi.dingtalk.com/robot/send?access_token=T",
       "{\"msgtype\":\"text\",\"text\":{\"content\":\"" + content + "\"}}", {}},
      {"dingtalk_signed", "https://oapi.dingtalk.com/robot/send?access_token=T", "SEC", RobotKind::DingTalk,
       "https://oapi.dingtalk.com/robot/send?access_token=T&timestamp=1700000000123&sign=" +
           UrlEncode("H(SEC|1700000000123\nSEC)"),
       "{\"msgtype\":\"text\",\"text\":{\"content\":\"" + content + "\"}}", {}},
      {"feishu", "https://open.feishu.cn/open-apis/bot/v2/hook/T", "", RobotKind::Feishu,
       "https://open.feishu.cn/open-apis/bot/v2/hook/T",
       "{\"msg_type\":\"text\",\"content\":{\"text\":\"" + content + "\"}}", {}},
      {"feishu_signed", "https://open.feishu.cn/open-apis/bot/v2/hook/T", "SEC", RobotKind::Feishu,
       "https://open.feishu.cn/open-apis/bot/v2/hook/T",
       "{\"timestamp\":\"1700000000\",\"sign\":\"H(1700000000\\nSEC|)\",\"msg_type\":\"text\",\"content\":{\"text\":\"" +
           content + "\"}}",
       {}},
      {"plain", "https://example.org/hook", "", RobotKind::Plain, "https://example.org/hook",
       "{\"instance\":\"ZNTP2\",\"host\":\"HOST\",\"folder\":\"C:\\\\hlds\\\\\",\"event\":\"ended\","
       "\"time\":\"2026-11-01 03:12:05\",\"text\":\"" + content + "\",\"merged\":3}",
       {}},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    GbkCodec codec;
    ShowingSigner signer;
    AlertSettings s;
    s.Address = c.address;
    s.Secret = c.secret;
    const Robot& robot = ChooseRobot(s);
    ASSERT_EQ(robot.kind, c.kind);
    const HttpRequest r = BuildRequest(robot, s, Message(text), 1'700'000'000'123, codec, signer);
    EXPECT_EQ(r.url, c.url);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.headers, c.headers);
  }
}

TEST(AlertRequests, APlainWebhookWithASecretSignsTheBodyInHeaders) {
  GbkCodec codec;
  ShowingSigner signer;
  AlertSettings s;
  s.Address = "http://127.0.0.1:9/h";
  s.Secret = "SEC";
  const HttpRequest r = BuildRequest(ChooseRobot(s), s, Message("x"), 1'700'000'000'999, codec, signer);
  ASSERT_EQ(r.headers.size(), 2u);
  EXPECT_EQ(r.headers[0], (std::pair<std::string, std::string>{"X-Signature-Timestamp", "1700000000"}));
  EXPECT_EQ(r.headers[1].second, "H(SEC|1700000000\n" + r.body + ")");
  EXPECT_EQ(r.body.find("SEC"), std::string::npos);
}

TEST(AlertRequests, ADingTalkAddressWithoutAQueryGetsOne) {
  GbkCodec codec;
  ShowingSigner signer;
  signer.result = "ab+/=";
  AlertSettings s;
  s.Address = "http://127.0.0.1:9/robot";
  s.Type = "钉钉";
  s.Secret = "SEC";
  EXPECT_EQ(BuildRequest(ChooseRobot(s), s, Message("x"), 42, codec, signer).url,
            "http://127.0.0.1:9/robot?timestamp=42&sign=ab%2B%2F%3D");
}

TEST(AlertRequests, AFailedSignatureGivesNoRequest) {
  struct Failing final : ISigner {
    std::string HmacSha256Base64(const std::string&, const std::string&) override { return {}; }
  } signer;
  GbkCodec codec;
  for (const char* address : {"https://oapi.dingtalk.com/robot/send?access_token=T",
                              "https://open.feishu.cn/open-apis/bot/v2/hook/T", "https://example.org/"}) {
    AlertSettings s;
    s.Address = address;
    s.Secret = "SEC";
    EXPECT_TRUE(BuildRequest(ChooseRobot(s), s, Message("x"), 42, codec, signer).url.empty()) << address;
  }
}

TEST(AlertRequests, ALongMessageIsCutTo2048BytesOfWholeCharacters) {
  GbkCodec codec;
  ShowingSigner signer;
  std::string text = "KEYWORD ";
  for (int i = 0; i < 1000; ++i) text += "满";  // 3 bytes each in UTF-8
  for (const char* address : {"https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=K",
                              "https://open.feishu.cn/open-apis/bot/v2/hook/T", "https://example.org/"}) {
    SCOPED_TRACE(address);
    AlertSettings s;
    s.Address = address;
    const HttpRequest r = BuildRequest(ChooseRobot(s), s, Message(text), 42, codec, signer);
    const std::string field = ChooseRobot(s).kind == RobotKind::Plain ? "\"text\":\"" : "t\":\"";
    const size_t from = r.body.rfind(field) + field.size();
    const std::string content = r.body.substr(from, r.body.find('"', from) - from);
    EXPECT_LE(content.size(), kMaxContentBytes);
    EXPECT_GT(content.size(), kMaxContentBytes - 3);
    EXPECT_EQ(content.rfind("KEYWORD ", 0), 0u);
    EXPECT_EQ(content.substr(content.size() - 3), U8(u8"…"));
    EXPECT_EQ(Iconv(codec.FromUtf8(content), "UTF-8", "GBK"), content) << "not whole characters";
  }
}

// --- The message text -------------------------------------------------------

TEST(AlertText, OneDetailLinePerKind) {
  struct Case {
    AlertEvent event;
    std::string detail;
  };
  AlertEvent ended;
  ended.kind = AlertKind::Ended;
  ended.outcome.exitCode = 0xC0000005;
  ended.outcome.uptimeMs = 3'723'000;
  AlertEvent endedNormally = ended;
  endedNormally.outcome.exitCode = 1;
  AlertEvent hung;
  hung.kind = AlertKind::NotAnswering;
  hung.outcome.pid = 812;
  hung.outcome.silenceSeconds = 60;
  AlertEvent dialog;
  dialog.kind = AlertKind::HeldUpByDialog;
  dialog.outcome.pid = 812;
  dialog.outcome.caption = "Fatal error - Dedicated server";
  dialog.outcome.text = "Could not load library";
  AlertEvent retried;
  retried.kind = AlertKind::LaunchRetried;
  retried.outcome.error = 2;
  retried.errorText = "系统找不到指定的文件。";
  retried.outcome.retry = 1;
  retried.outcome.retryCount = 3;
  AlertEvent gaveUp;
  gaveUp.kind = AlertKind::GaveUp;
  gaveUp.outcome.attempts = 4;
  gaveUp.outcome.error = 3;
  AlertEvent restarted;
  restarted.kind = AlertKind::GuardianRestarted;
  AlertEvent diskLow;
  diskLow.kind = AlertKind::DiskLow;
  diskLow.outcome.freeBytes = 512ull * 1024 * 1024;
  diskLow.outcome.totalBytes = 20ull * 1024 * 1024 * 1024;
  AlertEvent updating;
  updating.kind = AlertKind::UpdateEnding;
  updating.outcome.oldBuild = 100;
  updating.outcome.newBuild = 101;
  updating.outcome.waitedMinutes = 12;
  updating.outcome.humans = 0;  // the last reply said nobody was on
  AlertEvent updated = updating;
  updated.kind = AlertKind::Updated;
  updated.outcome.tookMs = 83'000;
  updated.outcome.attempts = 2;
  AlertEvent failedInstall = updating;
  failedInstall.kind = AlertKind::UpdateRolledBack;
  failedInstall.outcome.updateFailed = true;
  failedInstall.outcome.exitCode = 8;
  failedInstall.outcome.text = "Error! App '90' state is 0x202 after update job.";
  failedInstall.outcome.caption = "0x202 (not enough disk space / 磁盘空间不足)";
  AlertEvent silentBuild = updating;
  silentBuild.kind = AlertKind::UpdateRolledBack;
  silentBuild.outcome.error = 32;
  silentBuild.errorText = "另一个程序正在使用此文件，进程无法访问。";
  const Case cases[] = {
      {updating, "版本 100 → 101，等待空服 12 分钟；更新完成后自动启动"},
      {updated, "版本 100 → 101，用时 0:01:23（更新程序运行了 2 次）"},
      {failedInstall,
       "版本 101 安装失败（退出代码 8 (0x00000008)，Error! App '90' state is 0x202 after update job.，状态 0x202 (not "
       "enough disk space / 磁盘空间不足)）；已放回版本 100 的引擎文件。删除服务器目录中的 ZNTP.UPDATE.REFUSED "
       "之前不再尝试版本 101"},
      {silentBuild,
       "版本 101 在启动宽限时间内无响应；已放回版本 100 的引擎文件，未能放回的文件：32 "
       "(另一个程序正在使用此文件，进程无法访问。)。删除服务器目录中的 ZNTP.UPDATE.REFUSED 之前不再尝试版本 101"},
      {ended, "退出代码 3221225477 (0xC0000005, access violation / 访问冲突)，运行了 1:02:03"},
      {endedNormally, "退出代码 1 (0x00000001)，运行了 1:02:03"},
      {hung, "进程 812 已 60 秒未响应查询"},
      {dialog, "进程 812 的对话框“Fatal error - Dedicated server”：Could not load library"},
      {retried, "错误 2 (系统找不到指定的文件。)，第 1 次重试，共 3 次"},
      {gaveUp, "尝试 4 次后仍无法启动服务器（最后的错误 3）。请检查服务器文件夹，然后重新安装守护者。"},
      {restarted, "守护者的进程被结束或崩溃（或电脑断电），服务管理器已重新启动它"},
      {diskLow, "剩余 512.0 MB，共 20.0 GB；磁盘写满会让服务器停止运行"},
  };
  for (const Case& c : cases) EXPECT_EQ(AlertDetail(c.event), c.detail) << RowOf(c.event.kind).code;
}

TEST(AlertText, KeywordFirstThenTitleDetailMergedCountAndPlace) {
  AlertEvent e;
  e.kind = AlertKind::Ended;
  e.outcome.exitCode = 1;
  e.outcome.uptimeMs = 5000;
  e.time = "2026-11-01 03:12:05";
  HeldCounts held;
  for (int i = 0; i < 7; ++i) held.Add(AlertKind::Ended);
  held.Add(AlertKind::LaunchRetried);
  const AlertPlace place{"HOST", "ZNTP2", "C:\\hlds\\"};
  EXPECT_EQ(AlertMessageText("告警", place, e, held),
            "告警 Halverond守护者告警：服务器意外结束，已重新启动\n"
            "退出代码 1 (0x00000001)，运行了 0:00:05\n"
            "另有 8 次：意外结束 7 次，启动失败 1 次\n"
            "主机：HOST\n服务：ZNTP2\n服务器：C:\\hlds\\\n时间：2026-11-01 03:12:05");
  EXPECT_EQ(AlertMessageText("", place, e, {}).rfind("Halverond守护者告警：", 0), 0u);
  EXPECT_EQ(AlertMessageText("", place, e, {}).find("另有"), std::string::npos);
}

// The server's last lines, the last five of them, below the detail.
TEST(AlertText, TheLastFiveLinesOfTheServersLogFollowTheDetail) {
  Outcome o{.kind = Outcome::Relaunching, .pid = 7, .exitCode = 1, .uptimeMs = 5000};
  for (int i = 1; i <= 20; ++i) o.lastLines.push_back("line " + std::to_string(i));
  OutcomeAlerts alerts;
  EXPECT_FALSE(alerts.For(o)) << "held until the server is started again";
  std::optional<AlertEvent> e = alerts.For({.kind = Outcome::Launched, .pid = 8});
  ASSERT_TRUE(e);
  EXPECT_EQ(e->outcome.lastLines, (std::vector<std::string>{"line 16", "line 17", "line 18", "line 19", "line 20"}));
  e->time = "T";
  EXPECT_EQ(AlertMessageText("", {"H", "ZNTP", "C:\\hlds"}, *e, {}),
            "Halverond守护者告警：服务器意外结束，已重新启动\n"
            "退出代码 1 (0x00000001)，运行了 0:00:05\n"
            "服务器最后的输出：\nline 16\nline 17\nline 18\nline 19\nline 20\n"
            "主机：H\n服务：ZNTP\n服务器：C:\\hlds\n时间：T");
  // A low disk is alerted, its figure alone is not.
  EXPECT_TRUE(alerts.For({.kind = Outcome::DiskLow, .freeBytes = 1, .totalBytes = 2}));
  EXPECT_FALSE(alerts.For({.kind = Outcome::DiskFree, .freeBytes = 1, .totalBytes = 2}));
}

}  // namespace

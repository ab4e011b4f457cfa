// The alerts' merge, the judgement of a reply, the delivery's attempts,
// queue and record, and the alerter over them, against a fake clock and a
// scripted HTTP client.
#include <gtest/gtest.h>

#include <set>

#include "FakeAlerts.h"
#include "FakeProfile.h"
#include "alerts/Alerter.h"
#include "alerts/Delivery.h"
#include "alerts/HttpErrorWords.h"
#include "alerts/Throttle.h"
#include "settings/ServerCFG.h"

using namespace zn;

namespace {

AlertEvent Event(AlertKind kind, uint32_t pid = 0) {
  AlertEvent e;
  e.kind = kind;
  e.outcome.pid = pid;
  return e;
}

// --- The merge ---------------------------------------------------------------

TEST(AlertThrottle, TenEventsInAMinuteGiveOneMessageThenOneMerged) {
  AlertThrottle t;
  uint64_t now = 1'000'000;
  std::optional<AlertThrottle::Due> first = t.Event(Event(AlertKind::Ended, 1), now);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->event.outcome.pid, 1u);
  EXPECT_EQ(first->others.Total(), 0u);
  for (uint32_t pid = 2; pid <= 10; ++pid) {
    now += 5000;
    EXPECT_FALSE(t.Event(Event(AlertKind::Ended, pid), now)) << pid;
    EXPECT_FALSE(t.Tick(now));
  }
  EXPECT_FALSE(t.Tick(1'000'000 + 59'999));
  std::optional<AlertThrottle::Due> merged = t.Tick(1'000'000 + 60'000);
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->event.outcome.pid, 10u) << "the latest is told";
  EXPECT_EQ(merged->others.Total(), 8u);
  EXPECT_FALSE(t.Tick(1'000'000 + 200'000)) << "nothing held any more";
  // The minute starts again with the merged message.
  EXPECT_FALSE(t.Event(Event(AlertKind::Ended, 11), 1'000'000 + 60'000 + 59'000));
  EXPECT_TRUE(t.Event(Event(AlertKind::Ended, 12), 1'000'000 + 60'000 + 60'000));
}

TEST(AlertThrottle, TheGiveUpGoesOutAtOnceAndTakesTheHeldOnesWithIt) {
  AlertThrottle t;
  ASSERT_TRUE(t.Event(Event(AlertKind::Ended), 0 + 1));
  EXPECT_FALSE(t.Event(Event(AlertKind::Ended), 1000));
  EXPECT_FALSE(t.Event(Event(AlertKind::LaunchRetried), 2000));
  EXPECT_FALSE(t.Event(Event(AlertKind::LaunchRetried), 3000));
  std::optional<AlertThrottle::Due> gaveUp = t.Event(Event(AlertKind::GaveUp), 4000);
  ASSERT_TRUE(gaveUp);
  EXPECT_EQ(gaveUp->event.kind, AlertKind::GaveUp);
  EXPECT_EQ(gaveUp->others.byKind[static_cast<size_t>(AlertKind::Ended)], 1u);
  EXPECT_EQ(gaveUp->others.byKind[static_cast<size_t>(AlertKind::LaunchRetried)], 2u);
  EXPECT_FALSE(t.Flush(5000));
}

TEST(AlertThrottle, TheEndFlushesWhatIsHeld) {
  AlertThrottle t;
  ASSERT_TRUE(t.Event(Event(AlertKind::NotAnswering), 1));
  EXPECT_FALSE(t.Flush(2)) << "nothing held";
  EXPECT_FALSE(t.Event(Event(AlertKind::Ended), 3));
  std::optional<AlertThrottle::Due> d = t.Flush(4);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->event.kind, AlertKind::Ended);
  EXPECT_EQ(d->others.Total(), 0u);
}

// --- A reply's verdict -------------------------------------------------------

HttpReply Status(uint32_t status, const std::string& body = "") {
  HttpReply r;
  r.answered = true;
  r.status = status;
  r.body = body;
  return r;
}

TEST(AlertJudge, WhatAReplyMeansPerRobot) {
  struct Case {
    const char* name;
    RobotKind kind;
    HttpReply reply;
    bool delivered, again;
    std::string reason;
  };
  const Case cases[] = {
      {"refused", RobotKind::WeCom, ScriptedHttp::Refused(), false, true, "网络错误 12029 (cannot connect)"},
      // Sent, and no answer in time: it may have arrived, so never again.
      {"sent_timed_out", RobotKind::WeCom, ScriptedHttp::TimedOut(), false, false, "网络错误 12002 (操作超时)"},
      {"server_error", RobotKind::DingTalk, Status(502), false, true, "HTTP 状态 502"},
      {"too_many", RobotKind::DingTalk, Status(429), false, true, "HTTP 状态 429"},
      {"not_found", RobotKind::WeCom, Status(404), false, false, "HTTP 状态 404"},
      {"wecom_ok", RobotKind::WeCom, Status(200, "{\"errcode\":0,\"errmsg\":\"ok\"}"), true, false, ""},
      {"wecom_bad_key", RobotKind::WeCom, Status(200, "{\"errcode\":93000,\"errmsg\":\"invalid webhook url\"}"), false,
       false, "机器人错误代码 93000（invalid webhook url）"},
      {"dingtalk_keyword", RobotKind::DingTalk,
       Status(200, "{\"errcode\":310000,\"errmsg\":\"keywords not in content\"}"), false, false,
       "机器人错误代码 310000（keywords not in content）"},
      {"feishu_ok", RobotKind::Feishu, Status(200, "{\"code\":0,\"msg\":\"success\",\"data\":{}}"), true, false, ""},
      {"feishu_old_ok", RobotKind::Feishu, Status(200, "{\"StatusCode\":0,\"StatusMessage\":\"success\"}"), true,
       false, ""},
      {"feishu_sign", RobotKind::Feishu, Status(200, U8(u8"{\"code\":19021,\"msg\":\"签名不匹配\"}")), false, false,
       "机器人错误代码 19021（签名不匹配）"},
      {"robot_without_code", RobotKind::WeCom, Status(200, "<html>portal</html>"), false, false,
       "回复中没有错误代码"},
      {"plain_no_content", RobotKind::Plain, Status(204), true, false, ""},
      {"plain_ignores_body", RobotKind::Plain, Status(200, "{\"errcode\":5}"), true, false, ""},
  };
  GbkCodec codec;
  for (const Case& c : cases) {
    const Verdict v = Judge(RobotOf(c.kind), c.reply, codec);
    EXPECT_EQ(v.delivered, c.delivered) << c.name;
    EXPECT_EQ(v.again, c.again) << c.name;
    EXPECT_EQ(v.reason, c.reason) << c.name;
  }
}

// --- The delivery ------------------------------------------------------------

Outgoing Out(const std::string& address, const std::string& text = "x") {
  Outgoing o;
  o.settings.Address = address;
  o.settings.Type = "企业微信";
  o.message.text = text;
  return o;
}

TEST(AlertDeliveryTest, ThreeAttemptsWithPausesThenOneRecordAnHour) {
  AlertRig rig;
  rig.http.replies = {ScriptedHttp::Refused()};
  AlertDelivery d(rig.Delivery());
  EXPECT_FALSE(d.Deliver(Out("http://127.0.0.1:1/?key=TOKEN")));
  EXPECT_EQ(rig.http.Count(), 3u);
  EXPECT_EQ(rig.pauses, (std::vector<uint32_t>{AlertDelivery::kPauseMs, AlertDelivery::kPauseMs}));
  ASSERT_EQ(rig.record.failures.size(), 1u);
  EXPECT_EQ(rig.record.failures[0].first, "http://127.0.0.1:1/…");
  EXPECT_EQ(rig.record.failures[0].second, "网络错误 12029 (cannot connect)");

  rig.now += AlertDelivery::kRecordEveryMs - 1;
  EXPECT_FALSE(d.Deliver(Out("http://127.0.0.1:1/?key=TOKEN")));
  EXPECT_EQ(rig.record.failures.size(), 1u) << "recorded again within the hour";
  EXPECT_FALSE(d.Deliver(Out("http://127.0.0.1:2/")));
  EXPECT_EQ(rig.record.failures.size(), 2u) << "another address is another entry";
  rig.now += 1;
  EXPECT_FALSE(d.Deliver(Out("http://127.0.0.1:1/?key=TOKEN")));
  EXPECT_EQ(rig.record.failures.size(), 3u);
  for (const auto& f : rig.record.failures) EXPECT_EQ(f.first.find("TOKEN"), std::string::npos);
}

// A robot slower than the timeout: the one request that went out is the
// only one, and its failure is recorded once.
TEST(AlertDeliveryTest, ARequestSentButNotAnsweredInTimeIsNotSentAgain) {
  AlertRig rig;
  rig.http.replies = {ScriptedHttp::TimedOut(), ScriptedHttp::Ok()};
  AlertDelivery d(rig.Delivery());
  EXPECT_FALSE(d.Deliver(Out("http://127.0.0.1:1/")));
  EXPECT_EQ(rig.http.Count(), 1u);
  EXPECT_TRUE(rig.pauses.empty());
  ASSERT_EQ(rig.record.failures.size(), 1u);
  EXPECT_EQ(rig.record.failures[0].second, "网络错误 12002 (操作超时)");
}

// The program's words for the client's errors: one row a code, each with words.
TEST(AlertHttpErrorWords, EveryRowHasWordsAndACodeOfItsOwn) {
  std::set<uint32_t> codes;
  for (const HttpErrorRow& row : kHttpErrors) {
    EXPECT_TRUE(codes.insert(row.code).second) << row.code;
    EXPECT_GT(std::string(row.words).size(), 0u) << row.code;
    EXPECT_STREQ(HttpErrorWords(row.code), row.words);
  }
  EXPECT_EQ(std::string(HttpErrorWords(kHttpCannotConnect)), "无法连接到服务器");
  EXPECT_EQ(std::string(HttpErrorWords(5)), "");
}

TEST(AlertDeliveryTest, ARobotsErrorCodeIsNotTriedAgain) {
  AlertRig rig;
  rig.http.replies = {ScriptedHttp::Ok("{\"errcode\":93000,\"errmsg\":\"invalid webhook url\"}")};
  AlertDelivery d(rig.Delivery());
  EXPECT_FALSE(d.Deliver(Out("http://127.0.0.1:1/")));
  EXPECT_EQ(rig.http.Count(), 1u);
  EXPECT_TRUE(rig.pauses.empty());
  ASSERT_EQ(rig.record.failures.size(), 1u);
}

TEST(AlertDeliveryTest, ASecondAttemptThatGetsThroughRecordsNothing) {
  AlertRig rig;
  rig.http.replies = {Status(503), ScriptedHttp::Ok()};
  AlertDelivery d(rig.Delivery());
  EXPECT_TRUE(d.Deliver(Out("http://127.0.0.1:1/")));
  EXPECT_EQ(rig.http.Count(), 2u);
  EXPECT_TRUE(rig.record.failures.empty());
}

TEST(AlertDeliveryTest, TheQueueDropsTheOldestAndCountsThem) {
  AlertRig rig;
  rig.http.hold = true;
  AlertDelivery d(rig.Delivery());
  EXPECT_FALSE(d.WorkerStarted()) << "no thread before the first message";
  d.Post(Out("http://127.0.0.1:1/", "m0"));
  ASSERT_TRUE(rig.http.WaitForCount(1));  // m0 in flight
  for (int i = 1; i <= static_cast<int>(AlertDelivery::kQueueLength) + 3; ++i)
    d.Post(Out("http://127.0.0.1:1/", "m" + std::to_string(i)));
  EXPECT_EQ(d.Dropped(), 3u);
  rig.http.Release();
  ASSERT_TRUE(d.Settle(10000));
  std::vector<std::string> sent;
  for (const HttpRequest& r : rig.http.requests) sent.push_back(r.body.substr(r.body.find("content") + 10, 3));
  ASSERT_EQ(sent.size(), AlertDelivery::kQueueLength + 1);
  EXPECT_EQ(sent[0], "m0\"");
  EXPECT_EQ(sent[1], "m4\"") << "m1 to m3, the oldest waiting, were dropped";
  ASSERT_EQ(rig.record.drops.size(), 1u);
  EXPECT_EQ(rig.record.drops[0], 3u);
}

TEST(AlertDeliveryTest, AnUrgentMessageIsWaitedForAtMostItsTime) {
  AlertRig rig;
  AlertDelivery d(rig.Delivery());
  EXPECT_TRUE(d.SendNow(Out("http://127.0.0.1:1/"), 10000));
  EXPECT_EQ(rig.http.Count(), 1u);
  rig.http.hold = true;
  EXPECT_FALSE(d.SendNow(Out("http://127.0.0.1:1/"), 50)) << "a robot that does not answer";
  rig.http.Release();  // lets the delivery's end join its thread
}

// --- The alerter ---------------------------------------------------------------

struct AlerterFixture : ::testing::Test {
  AlertRig rig;
  AlertSettings settings;
  std::unique_ptr<Alerter> alerter;
  void Make() {
    alerter = std::make_unique<Alerter>(
        rig.Alerter(), [this] { return settings; },
        [] { return AlertPlace{"", "ZNTP", "C:\\hlds\\"}; });
  }
  void SetUp() override {
    settings.Address = "http://127.0.0.1:1/";
    settings.Type = "通用";
    Make();
  }
};

TEST_F(AlerterFixture, WithoutAnAddressNothingIsSentKeptOrTouched) {
  settings = {};
  rig.marker.set = true;  // even a mark left by an earlier run
  alerter->Started();
  for (AlertKind k : {AlertKind::Ended, AlertKind::NotAnswering, AlertKind::LaunchRetried, AlertKind::GaveUp})
    alerter->Told(Event(k));
  rig.now += 120'000;
  alerter->Tick();
  alerter->Ending();
  EXPECT_EQ(rig.http.Count(), 0u);
  EXPECT_FALSE(alerter->Delivery().WorkerStarted());
  EXPECT_EQ(rig.marker.touched, 0);
}

TEST_F(AlerterFixture, AMarkLeftByTheLastRunIsAlertedAndAStopClearsIt) {
  rig.marker.set = true;
  alerter->Started();
  EXPECT_EQ(rig.marker.touched, 0) << "the start comes before the settings are read";
  alerter->Tick();
  ASSERT_TRUE(alerter->Delivery().Settle(10000));
  ASSERT_EQ(rig.http.Count(), 1u);
  EXPECT_NE(rig.http.requests[0].body.find("\"event\":\"guardian_restarted\""), std::string::npos);
  EXPECT_TRUE(rig.marker.set);
  alerter->Ending();
  EXPECT_FALSE(rig.marker.set);

  // A clean start after the clean end says nothing and marks again.
  Make();
  alerter->Started();
  alerter->Tick();
  EXPECT_TRUE(rig.marker.set);
  EXPECT_EQ(rig.http.Count(), 1u);
}

TEST_F(AlerterFixture, TheGiveUpIsDeliveredBeforeItsCallReturns) {
  alerter->Started();
  alerter->Told(Event(AlertKind::Ended));
  alerter->Told(Event(AlertKind::LaunchRetried));
  alerter->Told(Event(AlertKind::GaveUp));
  // No waiting here: the call itself waited for it, and for the worker's
  // message sent before it, which it passed on its own thread.
  std::lock_guard<std::mutex> g(rig.http.lock);
  ASSERT_EQ(rig.http.requests.size(), 2u);
  bool ended = false, gaveUp = false;
  for (const HttpRequest& r : rig.http.requests) {
    ended |= r.body.find("\"event\":\"ended\"") != std::string::npos;
    if (r.body.find("\"event\":\"gave_up\"") == std::string::npos) continue;
    gaveUp = true;
    EXPECT_NE(r.body.find("\"merged\":1"), std::string::npos) << "the held retry";
  }
  EXPECT_TRUE(ended);
  EXPECT_TRUE(gaveUp);
}

TEST_F(AlerterFixture, AMessageNamesHostServiceFolderAndTime) {
  settings.Keyword = "CS告警";
  alerter->Told(Event(AlertKind::NotAnswering, 77));
  ASSERT_TRUE(alerter->Delivery().Settle(10000));
  ASSERT_EQ(rig.http.Count(), 1u);
  const std::string& body = rig.http.requests[0].body;
  EXPECT_NE(body.find(U8(u8"\"text\":\"CS告警 Halverond守护者告警：服务器无响应")), std::string::npos) << body;
  EXPECT_NE(body.find("\"host\":\"HOST\""), std::string::npos);
  EXPECT_NE(body.find("\"instance\":\"ZNTP\""), std::string::npos);
  EXPECT_NE(body.find("\"time\":\"2026-11-01 03:12:05\""), std::string::npos);
  EXPECT_NE(body.find(U8(u8"主机：HOST\\n服务：ZNTP\\n服务器：C:\\\\hlds\\\\\\n")), std::string::npos) << body;
}

TEST_F(AlerterFixture, HeldEventsGoOutWhenTheirMinuteIsOverOrAtTheEnd) {
  alerter->Told(Event(AlertKind::Ended, 1));
  alerter->Told(Event(AlertKind::Ended, 2));
  alerter->Told(Event(AlertKind::Ended, 3));
  rig.now += 59'000;
  alerter->Tick();
  ASSERT_TRUE(alerter->Delivery().Settle(10000));
  EXPECT_EQ(rig.http.Count(), 1u);
  rig.now += 1'000;
  alerter->Tick();
  ASSERT_TRUE(alerter->Delivery().Settle(10000));
  ASSERT_EQ(rig.http.Count(), 2u);
  EXPECT_NE(rig.http.requests[1].body.find("\"merged\":1"), std::string::npos);

  alerter->Told(Event(AlertKind::Ended, 4));
  alerter->Ending();
  EXPECT_EQ(rig.http.Count(), 3u) << "the end sends what is held";
}

TEST_F(AlerterFixture, TheEndDoesNotWaitBehindAMessageOnItsWay) {
  rig.http.hold = true;  // a robot that does not answer
  alerter->Told(Event(AlertKind::Ended, 1));
  ASSERT_TRUE(rig.http.WaitForCount(1));
  alerter->Told(Event(AlertKind::Ended, 2));  // held by the minute
  const auto start = std::chrono::steady_clock::now();
  alerter->Ending();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  rig.http.Release();  // lets the delivery's end join its thread
}

TEST(AlertSettingsRead, TheFourKeysAreReadAsWrittenAndNeverWritten) {
  FakeProfile profile;
  TIniFile ini(profile, "C:\\s\\ZNTP.INI");
  EXPECT_EQ(ReadAlertSettings(ini), AlertSettings{});
  EXPECT_FALSE(ReadAlertSettings(ini).On());
  profile.Set("C:\\s\\ZNTP.INI", kKeyAlertAddress, "https://oapi.dingtalk.com/robot/send?access_token=T");
  profile.Set("C:\\s\\ZNTP.INI", kKeyAlertType, "钉钉");
  profile.Set("C:\\s\\ZNTP.INI", kKeyAlertSecret, "SECabc");
  profile.Set("C:\\s\\ZNTP.INI", kKeyAlertKeyword, "开服");
  const AlertSettings s = ReadAlertSettings(ini);
  EXPECT_TRUE(s.On());
  EXPECT_EQ(s.Type, "钉钉");
  EXPECT_EQ(s.Secret, "SECabc");
  EXPECT_EQ(s.Keyword, "开服");

  sServerCFG record;
  StoreSettings(record, ini, FormEntry("C:\\s\\", "-game cstrike", false, "3", true, true));
  for (const std::string& key : profile.writes)
    for (const char* alertKey : {kKeyAlertAddress, kKeyAlertType, kKeyAlertSecret, kKeyAlertKeyword})
      EXPECT_NE(key, alertKey);
}

}  // namespace

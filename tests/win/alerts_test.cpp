// Alerts end to end: the real Zenthrop.exe installed as a service sends its
// alerts to an HTTP stub on loopback that the test runs; the stand-in server
// is killed, made unlaunchable, and the stub refuses or answers late.
#include <gtest/gtest.h>

#include <algorithm>

#include "record/EventRecord.h"
#include "guardian/ServiceIdentity.h"
#include "support/AlertStub.h"
#include "support/EventLogReader.h"
#include "support/ServiceTest.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Kills the running server; returns when it was killed, after its relaunch.
DWORD KillAndAwaitRelaunch(const std::string& dir, DWORD& relaunchMs) {
  // The launches are counted before the kill, so that the relaunch shows as exactly one more entry
  // than this list has.
  const std::vector<gt::Launch> before = gt::Launches(dir);
  EXPECT_FALSE(before.empty());
  // back() on an empty list is undefined, so the helper gives up here; relaunchMs then keeps the
  // value the caller gave it.
  if (before.empty()) return 0;
  EXPECT_TRUE(gt::Kill(before.back().pid));
  const DWORD killed = GetTickCount();
  const std::vector<gt::Launch> after = gt::WaitForLaunches(dir, before.size() + 1, 5000);
  EXPECT_EQ(after.size(), before.size() + 1) << "not relaunched within 5 s";
  relaunchMs = GetTickCount() - killed;
  return killed;
}

TEST(Alerts, AKilledServerGivesOneRequestWithTheRightBody) {
  wt::HttpStub stub;
  const gt::GuardianFolder folder("alerts kill");
  ASSERT_TRUE(wt::InstallAlerted(folder, stub.Url("/cgi-bin/webhook/send?key=TESTKEY"), "企业微信", "开服"));
  EXPECT_TRUE(stub.Requests().empty()) << "the start and the launch are not alerted";

  DWORD relaunch = 0;
  const DWORD killed = KillAndAwaitRelaunch(folder.dir, relaunch);
  const std::vector<wt::HttpStub::Request> r = stub.WaitForRequests(1, 10000);
  ASSERT_EQ(r.size(), 1u);
  printf("relaunched after %lu ms, alert after %lu ms\n", relaunch, r[0].at - killed);
  EXPECT_EQ(r[0].method, "POST");
  EXPECT_EQ(r[0].target, "/cgi-bin/webhook/send?key=TESTKEY");
  EXPECT_EQ(r[0].headers.at("content-type"), "application/json; charset=utf-8");
  // rfind with position 0 can match only at the very start, so this asks whether the body begins
  // with the text, without searching the rest.
  EXPECT_EQ(r[0].body.rfind("{\"msgtype\":\"text\",\"text\":{\"content\":\"", 0), 0u) << r[0].body;
  const std::string content = wt::BodyField(r[0], "content");
  EXPECT_EQ(content.rfind("开服 Halverond守护者告警：服务器意外结束，已重新启动\n退出代码 1 (0x00000001)", 0), 0u)
      << content;
  EXPECT_TRUE(Has(content, "\n服务：ZNTP\n")) << content;
  EXPECT_TRUE(Has(content, "\n服务器：" + folder.dir + "\n")) << content;
  EXPECT_TRUE(Has(content, "\n主机：")) << content;

  // Leaves time for a surplus request to arrive; counting at once would miss it.
  Sleep(3000);
  EXPECT_EQ(stub.Requests().size(), 1u) << "one kill, one request";
}

TEST(Alerts, TheGiveUpArrivesBeforeTheServiceIsGone) {
  wt::HttpStub stub;
  stub.Note([] { return wt::ServiceExists(kServiceName); });
  const gt::GuardianFolder folder("alerts give up");
  const std::string ini = folder.dir + kSettingsFileName;
  wt::SetAlertKeys(ini, stub.Url(), "通用");
  gt::SetKey(ini, kKeyServerPath, "C:\\no such folder");
  gt::SetKey(ini, kKeyAutoRetry, "1");
  gt::SetKey(ini, kKeyRetryCount, "1");
  ASSERT_EQ(wt::Run("\"" + folder.exe + "\" /Install", 30000), 0u);
  ASSERT_TRUE(wt::WaitForServiceGone(kServiceName, 60000)) << "service still there";
  const std::vector<wt::HttpStub::Request> r = stub.Requests();
  auto gaveUp = std::find_if(r.begin(), r.end(), [](const auto& q) { return Has(q.body, "\"event\":\"gave_up\""); });
  ASSERT_NE(gaveUp, r.end()) << r.size() << " requests";
  EXPECT_TRUE(gaveUp->noted) << "the service was gone when the alert came";
  EXPECT_TRUE(Has(wt::BodyField(*gaveUp, "text"), "守护者已放弃并删除了自己的服务")) << gaveUp->body;
  // The retry, told at once, is not lost with the process either; the
  // give-up, past the worker, may come first.
  EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const auto& q) { return Has(q.body, "\"event\":\"launch_retried\""); }),
            1);
}

// From the reproduction: 服务器路径 changed by hand to a folder without the
// server, retries on, the running server killed. Nothing is started, so
// nothing says it was: the retries and the give-up tell it.
TEST(Alerts, AKilledServerWhoseNewFolderHasNoServerIsNotSaidToBeStartedAgain) {
  wt::HttpStub stub;
  const gt::GuardianFolder folder("alerts nope");
  const std::string ini = folder.dir + kSettingsFileName;
  gt::SetKey(ini, kKeyAutoRetry, "1");
  gt::SetKey(ini, kKeyRetryCount, "2");
  ASSERT_TRUE(wt::InstallAlerted(folder, stub.Url(), "通用"));
  const std::vector<gt::Launch> first = gt::Launches(folder.dir);
  ASSERT_EQ(first.size(), 1u);
  const std::string nope = folder.dir + "NOPE\\";
  gt::SetKey(ini, kKeyServerPath, nope);
  Sleep(1500);  // read by a tick
  ASSERT_TRUE(gt::Kill(first.back().pid));
  ASSERT_TRUE(wt::WaitForServiceGone(kServiceName, 60000)) << "never gave up";
  Sleep(1000);
  const std::vector<wt::HttpStub::Request> r = stub.Requests();
  ASSERT_FALSE(r.empty());
  bool gaveUp = false;
  for (const wt::HttpStub::Request& q : r) {
    const std::string text = wt::BodyField(q, "text");
    EXPECT_FALSE(Has(text, "已重新启动")) << text;
    EXPECT_FALSE(Has(q.body, "\"event\":\"ended\"")) << text;
    gaveUp |= Has(q.body, "\"event\":\"gave_up\"");
  }
  EXPECT_TRUE(gaveUp) << r.size() << " requests";
}

// With refuse set, the alerts go to a port that turns the connection down; otherwise the stub
// takes the request and holds back its answer.
struct SlowCase {
  const char* name;
  bool refuse;
};

TEST(Alerts, AnAddressThatRefusesOrAnswersLateDelaysNoRelaunchAndNoStop) {
  for (const SlowCase c : {SlowCase{"refusing", true}, SlowCase{"answering after 20 s", false}}) {
    SCOPED_TRACE(c.name);
    wt::HttpStub stub;
    stub.Answer({200, "{\"errcode\":0}", 20000});
    const gt::GuardianFolder folder(std::string("alerts slow ") + (c.refuse ? "r" : "s"));
    const std::string ini = folder.dir + kSettingsFileName;
    ASSERT_TRUE(gt::InstallGuardian(folder.exe));
    ASSERT_EQ(gt::WaitForLaunches(folder.dir, 1, 10000).size(), 1u);
    Sleep(1500);
    DWORD usual = 0;
    KillAndAwaitRelaunch(folder.dir, usual);

    // Switched on by a hand edit, which the next tick reads.
    const std::string address =
        c.refuse ? "http://127.0.0.1:" + std::to_string(wt::RefusingPort()) + "/hook" : stub.Url();
    wt::SetAlertKeys(ini, address, "企业微信");
    Sleep(1500);
    DWORD relaunch = 0;
    KillAndAwaitRelaunch(folder.dir, relaunch);
    if (!c.refuse) {
      ASSERT_EQ(stub.WaitForRequests(1, 5000).size(), 1u) << "the alert is on its way";
    }
    Sleep(1500);  // past the first second, which the quick-exit rule leaves to the tick
    DWORD again = 0;
    KillAndAwaitRelaunch(folder.dir, again);  // held by the merge
    printf("%s: relaunch %lu ms without alerts, %lu and %lu ms with\n", c.name, usual, relaunch, again);
    EXPECT_LT(relaunch, usual + 1000);
    EXPECT_LT(again, usual + 1000);

    const DWORD guardian = gt::GuardianPid();
    const DWORD asked = GetTickCount();
    ASSERT_TRUE(gt::StopGuardian());
    ASSERT_TRUE(wt::WaitFor([&] { return !gt::Alive(guardian); }, 60000));
    const DWORD stopped = GetTickCount() - asked;
    printf("%s: stopped after %lu ms\n", c.name, stopped);
    // Nothing waits for the message in flight, nor for the held one behind it.
    EXPECT_LT(stopped, 1500u);
  }
}

TEST(Alerts, ARobotsErrorCodeIsRecordedOnceWithoutTheToken) {
  wt::HttpStub stub;
  stub.Answer({200, "{\"errcode\":93000,\"errmsg\":\"invalid webhook url\"}", 0});
  const gt::GuardianFolder folder("alerts error code");
  ASSERT_TRUE(wt::InstallAlerted(folder, stub.Url("/send?key=TESTKEY"), "企业微信"));
  DWORD ms = 0;
  KillAndAwaitRelaunch(folder.dir, ms);
  ASSERT_EQ(stub.WaitForRequests(1, 10000).size(), 1u);
  KillAndAwaitRelaunch(folder.dir, ms);  // held, then sent by the stop
  const DWORD guardian = gt::GuardianPid();
  ASSERT_TRUE(gt::StopGuardian());
  ASSERT_TRUE(wt::WaitFor([&] { return !gt::Alive(guardian); }, 60000));
  EXPECT_EQ(stub.Requests().size(), 2u) << "the stop sends what was held";
  EXPECT_EQ(stub.Requests().size(), 2u) << "a robot's error code is not tried again";

  std::vector<wt::LoggedEvent> failing;
  ASSERT_TRUE(wt::WaitFor(
      [&] {
        failing.clear();
        for (const wt::LoggedEvent& e : wt::ReadLoggedEvents())
          if (e.id == EventId::AlertFailing && e.complete) failing.push_back(e);
        return !failing.empty();
      },
      60000));
  Sleep(500);
  ASSERT_EQ(failing.size(), 1u);
  ASSERT_EQ(failing[0].strings.size(), 2u);
  EXPECT_EQ(failing[0].strings[0], "http://127.0.0.1:" + std::to_string(stub.Port()) + "/…");
  EXPECT_EQ(failing[0].strings[1], "机器人错误代码 93000（invalid webhook url）");
  EXPECT_FALSE(Has(wt::WineDebugOutput(), "TESTKEY")) << "the token went into the record";
}

TEST(Alerts, AGuardianStartedAgainAfterItsProcessDiedIsAlertedAndAStoppedOneIsNot) {
  wt::HttpStub stub;
  const gt::GuardianFolder folder("alerts guardian died");
  ASSERT_TRUE(wt::InstallAlerted(folder, stub.Url(), "通用"));

  // Stopped and started: nothing to tell.
  DWORD guardian = gt::GuardianPid();
  ASSERT_TRUE(gt::StopGuardian());
  ASSERT_TRUE(wt::WaitFor([&] { return !gt::Alive(guardian); }, 60000));
  ASSERT_TRUE(wt::WaitForServiceState(kServiceName, SERVICE_STOPPED, 60000));
  ASSERT_TRUE(gt::StartGuardian());
  ASSERT_TRUE(wt::WaitForServiceState(kServiceName, SERVICE_RUNNING, 60000));
  Sleep(2000);
  EXPECT_TRUE(stub.Requests().empty());

  // Killed, as a crash would end it, then started as the manager's failure
  // action starts it (Wine's manager does not).
  guardian = gt::GuardianPid();
  ASSERT_TRUE(gt::Kill(guardian, 1));
  wt::WaitFor([] { return gt::ServiceState() == SERVICE_STOPPED; }, 1000);
  ASSERT_TRUE(gt::StartGuardian() || GetLastError() == ERROR_SERVICE_ALREADY_RUNNING) << GetLastError();
  const std::vector<wt::HttpStub::Request> r = stub.WaitForRequests(1, 15000);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(wt::BodyField(r[0], "event"), "guardian_restarted");
  EXPECT_EQ(wt::BodyField(r[0], "instance"), "ZNTP");
  EXPECT_TRUE(Has(wt::BodyField(r[0], "text"), "守护者上次运行未经停止就结束了")) << r[0].body;
}

TEST(Alerts, AServerHeldUpByAnErrorBoxIsAlertedWithTheBoxsTextAndItsEndIsNotAlertedAgain) {
  wt::HttpStub stub;
  const gt::GuardianFolder folder("alerts error box");
  wt::WriteFile(folder.dir + "FATAL.TXT", "Host_Error: Couldn't load map maps/de_nowhere.bsp");
  ASSERT_TRUE(wt::InstallAlerted(folder, stub.Url(), "通用"));
  const std::vector<wt::HttpStub::Request> r = stub.WaitForRequests(1, 15000);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(wt::BodyField(r[0], "event"), "dialog");
  const std::string text = wt::BodyField(r[0], "text");
  EXPECT_TRUE(Has(text, "服务器被错误对话框卡住")) << text;
  EXPECT_TRUE(Has(text, "Host_Error: Couldn't load map maps/de_nowhere.bsp")) << text;
  DeleteFileA((folder.dir + "FATAL.TXT").c_str());
  ASSERT_GE(gt::WaitForLaunches(folder.dir, 2, 10000).size(), 2u);

  // The stop sends whatever the minute held: an "ended" for the box's server would be there.
  const DWORD guardian = gt::GuardianPid();
  ASSERT_TRUE(gt::StopGuardian());
  ASSERT_TRUE(wt::WaitFor([&] { return !gt::Alive(guardian); }, 60000));
  EXPECT_EQ(stub.Requests().size(), 1u) << stub.Requests().back().body;
}

}  // namespace

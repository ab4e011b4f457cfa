// Which of the guardian's outcomes are alerts, and what each carries.
#include <gtest/gtest.h>

#include <tuple>

#include "FakeAlerts.h"
#include "FakeGuardianHost.h"
#include "FakeProcesses.h"
#include "alerts/AlertSink.h"

using namespace zn;

namespace {

Outcome Of(Outcome::Kind kind, uint32_t pid = 7) {
  Outcome o;
  o.kind = kind;
  o.pid = pid;
  return o;
}

TEST(OutcomeAlertsTest, OneAlertKindPerAlertedOutcomeAndNoneForTheRest) {
  struct Case {
    Outcome::Kind outcome;
    std::optional<AlertKind> alert;
  };
  const Case cases[] = {
      {Outcome::Relaunching, AlertKind::Ended},       {Outcome::NotAnswering, AlertKind::NotAnswering},
      {Outcome::LaunchRetried, AlertKind::LaunchRetried}, {Outcome::GaveUp, AlertKind::GaveUp},
      {Outcome::HeldUpByDialog, AlertKind::HeldUpByDialog},
      {Outcome::SwitchedOff, std::nullopt},           {Outcome::ScheduledRestart, std::nullopt},
      {Outcome::ServiceStarted, std::nullopt},        {Outcome::Launched, std::nullopt},
      {Outcome::TakenOver, std::nullopt},
      // The update: its end, its install and its roll-back; the rest is the record's.
      {Outcome::UpdateEnding, AlertKind::UpdateEnding},  {Outcome::Updated, AlertKind::Updated},
      {Outcome::UpdateRolledBack, AlertKind::UpdateRolledBack},
      {Outcome::UpdateFound, std::nullopt},           {Outcome::UpdateWaiting, std::nullopt},
      {Outcome::UpdateFailed, std::nullopt},          {Outcome::UpdateNotAnswering, std::nullopt},
      {Outcome::UpdateStopped, std::nullopt},         {Outcome::UpdateChecked, std::nullopt},
      // A check that cannot tell the builds is heard of; a build kept unjudged is the record's.
      {Outcome::UpdateCheckFailed, AlertKind::UpdateCheckFailed},
      {Outcome::UpdateUnverified, std::nullopt},      {Outcome::StartedAtStop, std::nullopt},
  };
  for (const Case& c : cases) {
    OutcomeAlerts alerts;
    std::optional<AlertEvent> e = alerts.For(Of(c.outcome));
    // An end is told once the server has been started again.
    const bool held = c.outcome == Outcome::Relaunching || c.outcome == Outcome::NotAnswering ||
                      c.outcome == Outcome::HeldUpByDialog;
    if (held) {
      EXPECT_FALSE(e) << c.outcome;
      e = alerts.For(Of(Outcome::Launched, 8));
    }
    ASSERT_EQ(e.has_value(), c.alert.has_value()) << c.outcome;
    if (e) {
      EXPECT_EQ(e->kind, *c.alert) << c.outcome;
      EXPECT_TRUE(e->startedAgain) << c.outcome;
    }
  }
}

TEST(OutcomeAlertsTest, TheRelaunchOfAServerTheGuardianEndedIsNotAnUnexpectedEnd) {
  for (Outcome::Kind ending :
       {Outcome::NotAnswering, Outcome::SwitchedOff, Outcome::ScheduledRestart, Outcome::HeldUpByDialog,
        Outcome::UpdateEnding, Outcome::UpdateNotAnswering}) {
    OutcomeAlerts alerts;
    alerts.For(Of(ending, 41));
    EXPECT_FALSE(alerts.For(Of(Outcome::Relaunching, 41))) << ending;
    alerts.For(Of(Outcome::Launched, 42));
    // The next server's end is unexpected again.
    EXPECT_FALSE(alerts.For(Of(Outcome::Relaunching, 42))) << ending;
    const std::optional<AlertEvent> e = alerts.For(Of(Outcome::Launched, 43));
    ASSERT_TRUE(e) << ending;
    EXPECT_EQ(e->kind, AlertKind::Ended) << ending;
  }
}

TEST(OutcomeAlertsTest, TheFieldsGoOverWithTheErrorsText) {
  OutcomeAlerts alerts([](uint32_t code) { return code == 2 ? std::string("找不到文件") : std::string(); });
  Outcome ended = Of(Outcome::Relaunching);
  ended.exitCode = 0xC0000005;
  ended.uptimeMs = 1234;
  alerts.For(ended);
  const AlertEvent e = *alerts.For(Of(Outcome::Launched));
  EXPECT_EQ(e.outcome.exitCode, 0xC0000005u);
  EXPECT_EQ(e.outcome.uptimeMs, 1234u);
  Outcome retried = Of(Outcome::LaunchRetried);
  retried.error = 2;
  retried.retry = 1;
  retried.retryCount = 3;
  const AlertEvent r = *alerts.For(retried);
  EXPECT_EQ(r.errorText, "找不到文件");
  EXPECT_EQ(r.outcome.retry, 1);
  EXPECT_EQ(r.outcome.retryCount, 3);
  Outcome gaveUp = Of(Outcome::GaveUp);
  gaveUp.error = 3;
  gaveUp.attempts = 4;
  EXPECT_EQ(alerts.For(gaveUp)->outcome.attempts, 4);
  Outcome box = Of(Outcome::HeldUpByDialog);
  box.caption = "Fatal error - Dedicated server";
  box.text = "Could not load library";
  alerts.For(box);
  const AlertEvent d = *alerts.For(Of(Outcome::Launched));
  EXPECT_EQ(d.outcome.caption, box.caption);
  EXPECT_EQ(d.outcome.text, box.text);
  Outcome hung = Of(Outcome::NotAnswering);
  hung.silenceSeconds = 60;
  alerts.For(hung);
  EXPECT_EQ(alerts.For(Of(Outcome::Launched))->outcome.silenceSeconds, 60);
  const Outcome back{.kind = Outcome::UpdateRolledBack, .exitCode = 8, .error = 32, .attempts = 4,
                     .oldBuild = 100, .newBuild = 101, .updateFailed = true, .caption = "0x202", .text = "Error!"};
  const AlertEvent r2 = *alerts.For(back);
  EXPECT_EQ(std::tie(r2.outcome.oldBuild, r2.outcome.newBuild, r2.outcome.exitCode, r2.outcome.error, r2.outcome.caption, r2.outcome.text, r2.outcome.updateFailed),
            std::tie(back.oldBuild, back.newBuild, back.exitCode, back.error, back.caption, back.text, back.updateFailed));
  const AlertEvent u = *alerts.For({.kind = Outcome::Updated, .attempts = 2, .oldBuild = 100, .newBuild = 101,
                                    .tookMs = 83'000});
  EXPECT_EQ(u.outcome.newBuild, 101u);
  EXPECT_EQ(u.outcome.attempts, 2);
  EXPECT_EQ(u.outcome.tookMs, 83'000u);
  EXPECT_EQ(alerts.For({.kind = Outcome::UpdateEnding, .pid = 9, .waitedMinutes = 12})->outcome.waitedMinutes, 12);
}

}  // namespace

// --- From the reproduction: the real guardian's outcomes into the alerts ---

namespace {

std::string U8Text(const std::string& gbk) { return GbkCodec().ToUtf8(gbk); }

struct AlertedGuardian {
  FakeProcesses procs;
  GuardianOnFakeHost g{procs};
  AlertRig rig;
  AlertSettings settings;
  Alerter alerter{rig.Alerter(), [this] { return settings; },
                  [this] { return AlertPlace{"", "ZNTP", g.CurrentSettings().ServerPath}; }};
  AlertSink sink{alerter, {}, [this] { return g.CurrentSettings().ServerPath; }};

  AlertedGuardian() {
    settings.Address = "http://127.0.0.1:1/";
    settings.Type = "通用";
    g.Set(kKeyServerPath, "C:\\HLDS\\");
    g.Set(kKeyAutoRetry, "1");
    g.Set(kKeyRetryCount, "2");
    g.AddSink(sink);
    g.Execute();
    g.terminated = false;  // serving on
    g.Tick();
  }
  // Every message's text, in the program's code page's UTF-8 as sent.
  std::vector<std::string> Bodies() {
    EXPECT_TRUE(alerter.Delivery().Settle(10000));
    std::lock_guard<std::mutex> hold(rig.http.lock);
    std::vector<std::string> out;
    for (const HttpRequest& r : rig.http.requests) out.push_back(r.body);
    return out;
  }
};

bool Has(const std::string& body, const std::string& gbk) { return body.find(U8Text(gbk)) != std::string::npos; }

// 服务器路径 changed by hand to a folder without the server, retries on, the
// running server killed: nothing says it was started again, and what is
// said names the folders as they were.
TEST(OutcomeAlertsOnTheGuardian, AKilledServerWhoseNewFolderHasNoServerIsNotSaidToBeStartedAgain) {
  AlertedGuardian a;
  a.procs.launchable = [](const TCreateProcessCall& call) { return call.commandLine.find("NOPE") == std::string::npos; };
  a.g.Set(kKeyServerPath, "C:\\NOPE\\");
  a.procs.End(a.procs.procs.size() - 1, 1);
  a.g.Tick();
  EXPECT_EQ(a.g.removes, 1) << "the guardian gave up";
  const std::vector<std::string> bodies = a.Bodies();
  ASSERT_FALSE(bodies.empty());
  // The give-up, past the worker, may arrive before the retry.
  bool gaveUp = false, retried = false;
  for (const std::string& b : bodies) {
    EXPECT_FALSE(Has(b, "已重新启动")) << b;
    EXPECT_FALSE(Has(b, "服务器意外结束")) << b;
    gaveUp |= Has(b, "守护者已放弃");
    retried |= Has(b, "无法启动服务器，正在重试");
  }
  EXPECT_TRUE(gaveUp);
  EXPECT_TRUE(retried);
}

// The same with a folder that holds a server: started again, and the message
// names the folder of the server that ended.
TEST(OutcomeAlertsOnTheGuardian, AnEndNamesTheFolderOfTheServerThatEnded) {
  AlertedGuardian a;
  a.g.Set(kKeyServerPath, "C:\\OTHER\\");
  a.procs.End(a.procs.procs.size() - 1, 1);
  a.g.Tick();
  const std::vector<std::string> bodies = a.Bodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_TRUE(Has(bodies[0], "服务器意外结束，已重新启动")) << bodies[0];
  EXPECT_NE(bodies[0].find(U8Text("服务器：C:\\\\HLDS\\\\\\n")), std::string::npos) << bodies[0];
}

// Ended while the guardian stops, nothing started: the end is told as it
// is, at the end.
TEST(OutcomeAlertsOnTheGuardian, AnEndAfterWhichNothingIsStartedSaysSo) {
  AlertedGuardian a;
  a.g.Set(kKeyStartServer, "0");
  a.procs.End(a.procs.procs.size() - 1, 1);
  a.sink.Told({.kind = Outcome::Relaunching, .pid = ServerProcess.dwProcessId, .exitCode = 1});
  for (int i = 0; i < OutcomeAlerts::kHeldTicks - 1; ++i) a.g.Tick();
  EXPECT_TRUE(a.Bodies().empty()) << "told before its launch could have";
  a.g.Tick();
  const std::vector<std::string> bodies = a.Bodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_TRUE(Has(bodies[0], "告警：服务器意外结束\\n")) << bodies[0];
}

}  // namespace

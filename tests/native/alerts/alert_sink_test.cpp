// Which of the guardian's outcomes are alerts, and what each carries.
#include <gtest/gtest.h>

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
  };
  for (const Case& c : cases) {
    OutcomeAlerts alerts;
    const std::optional<AlertEvent> e = alerts.For(Of(c.outcome));
    ASSERT_EQ(e.has_value(), c.alert.has_value()) << c.outcome;
    if (e) {
      EXPECT_EQ(e->kind, *c.alert) << c.outcome;
    }
  }
}

TEST(OutcomeAlertsTest, TheRelaunchOfAServerTheGuardianEndedIsNotAnUnexpectedEnd) {
  for (Outcome::Kind ending :
       {Outcome::NotAnswering, Outcome::SwitchedOff, Outcome::ScheduledRestart, Outcome::HeldUpByDialog}) {
    OutcomeAlerts alerts;
    alerts.For(Of(ending, 41));
    EXPECT_FALSE(alerts.For(Of(Outcome::Relaunching, 41))) << ending;
    // The next server's end is unexpected again.
    EXPECT_TRUE(alerts.For(Of(Outcome::Relaunching, 42))) << ending;
    EXPECT_TRUE(alerts.For(Of(Outcome::Relaunching, 42))) << ending;
  }
}

TEST(OutcomeAlertsTest, TheFieldsGoOverWithTheErrorsText) {
  OutcomeAlerts alerts([](uint32_t code) { return code == 2 ? std::string("找不到文件") : std::string(); });
  Outcome ended = Of(Outcome::Relaunching);
  ended.exitCode = 0xC0000005;
  ended.uptimeMs = 1234;
  const AlertEvent e = *alerts.For(ended);
  EXPECT_EQ(e.exitCode, 0xC0000005u);
  EXPECT_EQ(e.uptimeMs, 1234u);
  Outcome retried = Of(Outcome::LaunchRetried);
  retried.error = 2;
  retried.retry = 1;
  retried.retryCount = 3;
  const AlertEvent r = *alerts.For(retried);
  EXPECT_EQ(r.errorText, "找不到文件");
  EXPECT_EQ(r.retry, 1);
  EXPECT_EQ(r.retryCount, 3);
  Outcome gaveUp = Of(Outcome::GaveUp);
  gaveUp.error = 3;
  gaveUp.attempts = 4;
  EXPECT_EQ(alerts.For(gaveUp)->attempts, 4);
  Outcome box = Of(Outcome::HeldUpByDialog);
  box.caption = "Fatal error - Dedicated server";
  box.text = "Could not load library";
  const AlertEvent d = *alerts.For(box);
  EXPECT_EQ(d.caption, box.caption);
  EXPECT_EQ(d.text, box.text);
  Outcome hung = Of(Outcome::NotAnswering);
  hung.silenceSeconds = 60;
  EXPECT_EQ(alerts.For(hung)->silenceSeconds, 60);
}

}  // namespace

// The restart record's part of install and remove: the event source and the
// failure actions come and go with the service, and the actions themselves do
// exactly what they did without it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeServices.h"
#include "service/FailurePolicy.h"
#include "service/RecordSetup.h"

using namespace zn;
using ::testing::ElementsAre;

namespace {

const std::string kProgram = "C:\\游戏 服务器\\Zenthrop.exe";

Log WithoutSetup(const Log& log) {
  Log out;
  for (const auto& l : log)
    if (l.rfind("source", 0) != 0 && l != "failure actions") out.push_back(l);
  return out;
}

TEST(RecordSetup, InstallSetsFailureActionsAndSourceBeforeTheStart) {
  FakeServices w;
  RecordSetupServiceManager scm(w, w, kProgram);
  InstallAction(scm, w, false);
  EXPECT_THAT(w.log, ElementsAre("apply", "create", "failure actions", "source ZNTP " + kProgram, "start", "close", "open",
                                 "close", "buttons installed"));
}

TEST(RecordSetup, InstallOverAnExistingServiceLeavesItsSetupAlone) {
  FakeServices w;
  w.registered = true;
  RecordSetupServiceManager scm(w, w, kProgram);
  InstallAction(scm, w, true);
  EXPECT_EQ(w.log, WithoutSetup(w.log));
}

TEST(RecordSetup, RemoveTakesTheSourceOnlyWhenTheServiceIsDeleted) {
  FakeServices w;
  w.registered = w.running = true;
  RecordSetupServiceManager scm(w, w, kProgram);
  RemoveAction(scm, w, false);
  EXPECT_THAT(w.log,
              ElementsAre("open", "wait 1000", "stop", "wait 1000", "delete", "source ZNTP removed", "close",
                          "buttons not installed"));

  FakeServices refused;
  refused.registered = true;
  refused.deleteRefused = true;
  RecordSetupServiceManager scm2(refused, refused, kProgram);
  RemoveAction(scm2, refused, true);
  EXPECT_EQ(refused.log, WithoutSetup(refused.log));
}

// Whatever the situation and whoever started it, and whether the setup works
// or not, the actions make the same calls and show the same messages with the
// record's setup as without it.
TEST(RecordSetup, ActionsUnchanged) {
  struct Case {
    bool install, byOperator, registered, running, deleteRefused, setupFails;
  };
  const Case cases[] = {
      {true, true, false, false, false, false},  {true, false, false, false, false, true},
      {true, true, true, true, false, false},    {false, true, true, true, false, false},
      {false, false, true, false, true, true},   {false, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    auto run = [&](bool withSetup) {
      FakeServices w;
      w.registered = c.registered;
      w.running = c.running;
      w.deleteRefused = c.deleteRefused;
      w.setupFails = c.setupFails;
      RecordSetupServiceManager decorated(w, w, kProgram);
      IServiceManager& scm = withSetup ? static_cast<IServiceManager&>(decorated) : w;
      if (c.install)
        InstallAction(scm, w, c.byOperator);
      else
        RemoveAction(scm, w, c.byOperator);
      return w.log;
    };
    Log plain = run(false), with = run(true);
    EXPECT_EQ(WithoutSetup(with), plain) << c.install << c.byOperator << c.registered;
  }
}

TEST(FailurePolicy, RestartThreeTimesAfterFiveSecondsResetAfterADay) {
  FailurePolicy p = GuardianFailurePolicy();
  EXPECT_EQ(p.resetSeconds, 86400u);
  EXPECT_THAT(p.actions, ElementsAre(FailureAction{FailureAction::Restart, 5000}, FailureAction{FailureAction::Restart, 5000},
                                     FailureAction{FailureAction::Restart, 5000}, FailureAction{FailureAction::None, 0}));
}

}  // namespace

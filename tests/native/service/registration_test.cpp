// The install and remove actions against a fake service control manager and
// a fake window: the order of steps, which messages an operator sees, what a
// silent run does, and that every handle is closed.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "FakeServices.h"
#include "app/Mode.h"
#include "service/ServiceActions.h"

using namespace zn;

namespace {

std::string Msg(const char* text) { return std::string("msg ") + text; }
// A refused step as the operator sees it: its message and the fake's reason.
std::string Msg(const char* text, uint32_t code) {
  return "msg " + FailureMessage(text, code, "words of " + std::to_string(code));
}
using F = FakeServiceManager;

const std::string& kServerFolder = kFakeServerFolder;
const std::string& kProgram = kFakeProgram;

TEST(Registration, RecordQuotesTheProgramSoTheServiceSeesOneArgument) {
  ServiceRecord r = GuardianServiceRecord(kProgram);
  EXPECT_EQ(r.name, "ZNTP");
  EXPECT_EQ(r.displayName, "Halverond守护者");
  EXPECT_EQ(r.desiredAccess, 0xF01FFu);
  EXPECT_EQ(r.serviceType, 0x110u);
  EXPECT_EQ(r.startType, 2u);
  EXPECT_EQ(r.errorControl, 1u);
  EXPECT_EQ(r.commandLine, "\"C:\\服务器 目录\\Zenthrop.exe\" /Start_Service");
  // What the started program makes of it.
  EXPECT_EQ(ParamsOf(r.commandLine), std::vector<std::string>{"/Start_Service"});
  EXPECT_EQ(ChooseMode(ParamsOf(r.commandLine), AsciiUpper), Mode::Service);
}

struct InstallCase {
  const char* name;
  bool byOperator;
  bool serverPresent;
  bool managerOpen;
  bool registeredBefore;
  bool startRefused;
  Log log;
  bool runningAfter;
};

TEST(Registration, InstallAction) {
  const std::string exists = "exists " + kServerFolder + "\\HLDS.EXE";  // doubled separator kept
  const InstallCase cases[] = {
      {"operator, good", true, true, true, false, false,
       {"apply", exists, "create", "start", Msg(kMsgInstalledAndStarted), "close", "open", "close",
        "buttons installed"},
       true},
      {"silent, good", false, true, true, false, false,
       {"apply", "create", "start", "close", "open", "close", "buttons installed"}, true},
      // The file is written, then the action ends: no registration, no buttons.
      {"operator, no server", true, false, true, false, false, {"apply", exists, Msg(kMsgServerPathInvalid)},
       false},
      // Silent runs never look for the server.
      {"silent, no server", false, false, true, false, false,
       {"apply", "create", "start", "close", "open", "close", "buttons installed"}, true},
      // A refused step is recorded with the platform's reason, silent or not.
      {"operator, start refused", true, true, true, false, true,
       {"apply", exists, "create", "start", "record ZNTP", Msg(kMsgStartFailed, F::kStartTimedOut), "close", "open",
        "close", "buttons installed"},
       false},
      {"silent, start refused", false, true, true, false, true,
       {"apply", "create", "start", "record ZNTP", "close", "open", "close", "buttons installed"}, false},
      // An existing registration is neither replaced nor started.
      {"operator, already registered", true, true, true, true, false,
       {"apply", exists, "create", "record ZNTP", Msg(kMsgInstallFailed, F::kServiceExists), "open", "close",
        "buttons installed"},
       false},
      {"silent, already registered", false, true, true, true, false,
       {"apply", "create", "record ZNTP", "open", "close", "buttons installed"}, false},
      {"operator, no manager", true, true, false, false, false,
       {"apply", exists, "create", "record ZNTP", Msg(kMsgInstallFailed, F::kInvalidHandle), "buttons not installed"},
       false},
      {"silent, no manager", false, true, false, false, false,
       {"apply", "create", "record ZNTP", "buttons not installed"}, false},
  };
  for (const InstallCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServices w;
    w.serverPresent = c.serverPresent;
    w.managerOpen = c.managerOpen;
    w.registered = c.registeredBefore;
    w.startRefused = c.startRefused;
    InstallAction(w, w, c.byOperator);
    EXPECT_EQ(w.log, c.log);
    EXPECT_EQ(w.running, c.runningAfter);
    EXPECT_EQ(w.OpenHandles(), 0);
  }
}

// The manager's refusal for the system's own failure (1359 when it could not
// create the guardian's process, its memory or resources) passes under load:
// the start is tried again a second later, up to a few times; any other
// refusal is the answer at once.
TEST(Registration, InstallTriesAStartRefusedByTheSystemAgain) {
  const std::string exists = "exists " + kServerFolder + "\\HLDS.EXE";
  const std::string wait = "wait " + std::to_string(kStartAgainMs);
  struct Case {
    const char* name;
    bool byOperator;
    std::vector<uint32_t> refusals;
    Log log;
    bool runningAfter;
  };
  const Case cases[] = {
      {"silent, 1359 twice", false, {1359, 1359},
       {"apply", "create", "start", wait, "start", wait, "start", "close", "open", "close", "buttons installed"},
       true},
      {"operator, out of resources once", true, {1450},
       {"apply", exists, "create", "start", wait, "start", Msg(kMsgInstalledAndStarted), "close", "open", "close",
        "buttons installed"},
       true},
      {"silent, 1359 every time", false, {1359, 1359, 1359, 1359, 1359, 1359},
       {"apply", "create", "start", wait, "start", wait, "start", wait, "start", wait, "start", "record ZNTP",
        "close", "open", "close", "buttons installed"},
       false},
      {"operator, the service's program cannot be found", true, {2},
       {"apply", exists, "create", "start", "record ZNTP", Msg(kMsgStartFailed, 2), "close", "open", "close",
        "buttons installed"},
       false},
      {"silent, a timeout of the service's start", false, {1053},
       {"apply", "create", "start", "record ZNTP", "close", "open", "close", "buttons installed"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServices w;
    w.startErrors = c.refusals;
    InstallAction(w, w, c.byOperator);
    EXPECT_EQ(w.log, c.log);
    EXPECT_EQ(w.running, c.runningAfter);
    EXPECT_EQ(w.OpenHandles(), 0);
  }
}

TEST(Registration, InstallCreatesTheGuardianRecord) {
  FakeServices w;
  InstallAction(w, w, true);
  ASSERT_TRUE(w.created);
  EXPECT_EQ(w.created->commandLine, GuardianServiceRecord(kProgram).commandLine);
  EXPECT_EQ(w.created->name, "ZNTP");
}

TEST(Registration, RefusedApplyEndsTheInstallBeforeAnythingElse) {
  for (bool byOperator : {true, false}) {
    FakeServices w;
    w.applyRefused = true;
    EXPECT_THROW(InstallAction(w, w, byOperator), EIniFileException);
    EXPECT_EQ(w.log, Log{"apply"});
    EXPECT_FALSE(w.registered);
  }
}

struct RemoveCase {
  const char* name;
  bool byOperator;
  bool managerOpen;
  bool registered;
  bool running;
  int heldElsewhere;
  Log log;
  bool registeredAfter;
};

TEST(Registration, RemoveAction) {
  // Nothing of the copy's registered: no name is opened at all.
  const Log nothingThere = {Msg(kMsgOpenFailed), "wait 1000", "stop", Msg(kMsgStopFailed), "wait 1000",
                            "delete", Msg(kMsgRemoveFailed), "buttons not installed"};
  const RemoveCase cases[] = {
      // Buttons by the installed test, as after an install: the operator can reinstall.
      {"operator, running", true, true, true, true, 0,
       {"open", "wait 1000", "stop", "wait 1000", "delete", Msg(kMsgRemoved), "close", "buttons not installed"},
       false},
      {"silent, running", false, true, true, true, 0,
       {"open", "wait 1000", "stop", "wait 1000", "delete", "close", "buttons not installed"}, false},
      // A guardian already stopped is said with its reason, and not recorded.
      {"operator, stopped", true, true, true, false, 0,
       {"open", "wait 1000", "stop", Msg(kMsgStopFailed, F::kNotActive), "wait 1000", "delete", Msg(kMsgRemoved),
        "close", "buttons not installed"},
       false},
      // Only marked for deletion while another handle holds it: still installed.
      {"operator, held elsewhere", true, true, true, true, 1,
       {"open", "wait 1000", "stop", "wait 1000", "delete", Msg(kMsgRemoved), "close", "open", "close",
        "buttons installed"},
       true},
      {"operator, not installed", true, true, false, false, 0, nothingThere, false},
      {"operator, no manager", true, false, true, true, 0, nothingThere, true},
      {"silent, not installed", false, true, false, false, 0,
       {"wait 1000", "stop", "wait 1000", "delete", "buttons not installed"}, false},
      {"silent, no manager", false, false, true, true, 0,
       {"wait 1000", "stop", "wait 1000", "delete", "buttons not installed"}, true},
  };
  for (const RemoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServices w;
    w.managerOpen = c.managerOpen;
    w.registered = c.registered;
    w.running = c.running;
    w.heldElsewhere = c.heldElsewhere;
    RemoveAction(w, w, c.byOperator);
    EXPECT_EQ(w.log, c.log);
    EXPECT_EQ(w.registered, c.registeredAfter);
    EXPECT_EQ(w.OpenHandles(), 0);
  }
}

// A guardian that takes its time to stop (an update's files put back, its
// last entries written) is waited for before its registration and its event
// source go; within a limit, for one that never says it stopped.
TEST(Registration, RemoveWaitsForTheStopBeforeTheSourceGoes) {
  for (const int polls : {3, 100000}) {
    SCOPED_TRACE(polls);
    FakeServices w;
    w.registered = true;
    w.running = true;
    w.stopPolls = polls;
    RemoveAction(w, w, false);
    const auto stop = std::find(w.log.begin(), w.log.end(), "stop");
    const auto del = std::find(w.log.begin(), w.log.end(), "delete");
    ASSERT_NE(stop, w.log.end());
    ASSERT_NE(del, w.log.end());
    const auto steps = std::count(stop, del, "wait " + std::to_string(kRemoveStopStepMs));
    EXPECT_EQ(steps, polls == 3 ? 3 : static_cast<long>(kRemoveStopLimitMs / kRemoveStopStepMs));
  }
}

TEST(Registration, InstalledTestClosesWhatItOpens) {
  FakeServices w;
  auto installed = [&] { return InstalledInstance(w, kFakeProgram, [](auto& a, auto& b) { return a == b; }).number; };
  EXPECT_EQ(installed(), 0);
  w.registered = true;
  EXPECT_EQ(installed(), 1);
  EXPECT_EQ(w.OpenHandles(), 0);
  w.managerOpen = false;
  EXPECT_EQ(installed(), 0);
}

}  // namespace

namespace {

// What the record keeps of a refused step: the window's message, the
// platform's code with its words, and the program.
TEST(Registration, ARefusedStepRecordsItsReason) {
  FakeServices w;
  w.deleteRefused = true;
  w.registered = true;
  w.running = true;
  RemoveAction(w, w, false);
  ASSERT_EQ(w.recorded.size(), 1u);
  EXPECT_EQ(w.recorded[0], ServiceStepFailedEntry(kMsgRemoveFailed, "5 (words of 5)", kProgram));
  EXPECT_EQ(w.recorded[0].type, EventType::Warning);
}

}  // namespace

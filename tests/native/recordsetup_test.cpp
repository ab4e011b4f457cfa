// The restart record's part of install and remove: the event source and the
// failure actions come and go with the service, and the actions themselves do
// exactly what they did without it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeProfile.h"
#include "service/RecordSetup.h"
#include "settings/ServerCFG.h"

using namespace zn;
using ::testing::ElementsAre;

namespace {

using Log = std::vector<std::string>;

// The name holds a space and non-ASCII characters, and the expected log wants the event source
// installed with exactly this path.
const std::string kProgram = "C:\\游戏 服务器\\Zenthrop.exe";

// One service at most; every call is logged. The window is a host that logs
// its messages and buttons.
struct World final : IServiceManager, IRegistrationHost, IRecordSetup {
  bool registered = false;
  bool running = false;
  bool deleteRefused = false;
  // When set, the three setup calls still log and then return false, so a test can see that the
  // attempt was made and that its failure changes nothing else.
  bool setupFails = false;
  // Handles are numbered from 1, so a real one is never null, and null can stand for a failed open
  // or create.
  uintptr_t next = 1;
  Log log;

  std::vector<std::string> ServiceNames() override {
    if (!registered) return {};
    return {"ZNTP"};
  }
  // The text is filled in even when no service is registered; the return value is what tells the
  // caller whether it counts.
  bool CommandLine(const std::string&, std::string& text) override {
    text = GuardianServiceRecord(kProgram).commandLine;
    return registered;
  }
  ServiceRef Open(const std::string&, uint32_t) override {
    log.push_back("open");
    return registered ? Ref() : nullptr;
  }
  ServiceRef Create(const ServiceRecord&) override {
    log.push_back("create");
    if (registered) return nullptr;
    registered = true;
    return Ref();
  }
  // The assignment sits at the end of the chain: a null handle or a running service gives false
  // with no change, otherwise running becomes true and is the result.
  bool Start(ServiceRef s) override {
    log.push_back("start");
    return s && !running && (running = true);
  }
  bool Stop(ServiceRef s) override {
    log.push_back("stop");
    return s && running && !(running = false);
  }
  // Deletion takes effect at once, whether or not the service runs or handles are still open. A
  // refusal leaves the service registered.
  bool Delete(ServiceRef s) override {
    log.push_back("delete");
    if (!s || deleteRefused) return false;
    registered = false;
    return true;
  }
  // A null handle leaves no trace, so each "close" in a log stands for a handle that was really
  // handed out.
  void Close(ServiceRef s) override {
    if (s) log.push_back("close");
  }

  void Apply() override { log.push_back("apply"); }
  std::string ServerFolderText() override { return "C:\\srv"; }
  std::string ServerParamsText() override { return kDefaultServerParams; }
  std::string ProgramPath() override { return kProgram; }
  // The answer is yes and nothing is logged, so an operator's install gets past its look for the
  // server without adding a line.
  bool FileExists(const std::string&) override { return true; }
  bool SamePath(const std::string& a, const std::string& b) override { return a == b; }
  IProfile& Profile() override { return profile; }
  void Record(const std::string& source, const EventEntry&) override { log.push_back("record " + source); }
  FakeProfile profile;
  void ShowMessage(const std::string& text) override { log.push_back("msg " + text); }
  void WaitAndPump(uint32_t) override { log.push_back("wait"); }
  void SetServiceButtons(bool installed) override { log.push_back(installed ? "buttons installed" : "buttons not"); }

  bool InstallSource(const std::string& source, const std::string& file) override {
    log.push_back("source " + source + " " + file);
    return !setupFails;
  }
  bool RemoveSource(const std::string& source) override {
    log.push_back("source " + source + " removed");
    return !setupFails;
  }
  // The handle must be live here: the failure actions are set on the service just created, before
  // it is closed.
  bool SetFailureActions(ServiceRef s, const FailurePolicy& p) override {
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(p.actions, GuardianFailurePolicy().actions);
    EXPECT_EQ(p.resetSeconds, GuardianFailurePolicy().resetSeconds);
    log.push_back("failure actions");
    return !setupFails;
  }

  ServiceRef Ref() { return reinterpret_cast<ServiceRef>(next++); }
};

// Drops the lines the setup adds. rfind with position 0 matches only at the start, so "source ZNTP
// removed" goes while a line such as "record ZNTP" stays.
Log WithoutSetup(const Log& log) {
  Log out;
  for (const auto& l : log)
    if (l.rfind("source", 0) != 0 && l != "failure actions") out.push_back(l);
  return out;
}

TEST(RecordSetup, InstallSetsFailureActionsAndSourceBeforeTheStart) {
  World w;
  RecordSetupServiceManager scm(w, w, kProgram);
  // A silent install, so no message appears in the log. The last "open" and "close" belong to the
  // installed test that picks the buttons.
  InstallAction(scm, w, false);
  EXPECT_THAT(w.log, ElementsAre("apply", "create", "failure actions", "source ZNTP " + kProgram, "start", "close",
                                 "open", "close", "buttons installed"));
}

TEST(RecordSetup, InstallOverAnExistingServiceLeavesItsSetupAlone) {
  World w;
  w.registered = true;
  RecordSetupServiceManager scm(w, w, kProgram);
  InstallAction(scm, w, true);
  // Create returns null for a registered service. The log equals its own filtered copy only if it
  // holds no setup line at all.
  EXPECT_EQ(w.log, WithoutSetup(w.log));
}

TEST(RecordSetup, RemoveTakesTheSourceOnlyWhenTheServiceIsDeleted) {
  World w;
  w.registered = w.running = true;
  RecordSetupServiceManager scm(w, w, kProgram);
  RemoveAction(scm, w, false);
  EXPECT_THAT(w.log,
              ElementsAre("open", "wait", "stop", "wait", "delete", "source ZNTP removed", "close", "buttons not"));

  // Here the service is already stopped and its deletion is refused, so the source has to stay
  // with the service that remains.
  World refused;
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
    // Each run gets a fresh World in the same starting state, since the actions change registered
    // and running; the two logs differ only by what the decorator does.
    auto run = [&](bool withSetup) {
      World w;
      w.registered = c.registered;
      w.running = c.running;
      w.deleteRefused = c.deleteRefused;
      w.setupFails = c.setupFails;
      RecordSetupServiceManager decorated(w, w, kProgram);
      // The cast gives both branches the common base type, without which the conditional would not
      // compile.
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

}  // namespace

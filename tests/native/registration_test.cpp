// The install and remove actions against a fake service control manager and
// a fake window: the order of steps, which messages an operator sees, what a
// silent run does, and that every handle is closed.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/CommandLine.h"
#include "service/ServiceActions.h"
#include "settings/IniFile.h"

using namespace zn;

namespace {

using Log = std::vector<std::string>;

// Builds the line that ShowMessage logs, so expected logs can name the message constants.
std::string Msg(const char* text) { return std::string("msg ") + text; }

// The trailing separator matters: the action adds its own, and the expected lookup is for
// C:\srv\\HLDS.EXE.
const std::string kServerFolder = "C:\\srv\\";
const std::string kProgram = "C:\\服务器 目录\\Zenthrop.exe";

// A service manager with one possible service, and the window around the
// actions. Stops take effect at once; a deleted service disappears once it
// has stopped and no handle to it is open, here or elsewhere.
class World final : public IServiceManager, public IRegistrationHost {
 public:
  // manager
  bool managerOpen = true;
  bool registered = false;
  bool running = false;
  // Set by Delete and cleared by Reap. In between the service still counts as registered and can
  // be opened, but it can't be started or deleted again.
  bool markedForDeletion = false;
  bool startRefused = false;
  // Handles other programs are taken to hold. They are not in the map, and any number above 0
  // keeps a marked service from disappearing.
  int heldElsewhere = 0;
  std::optional<ServiceRecord> created;
  // Closed handles stay in the map as false. That is how a second close is noticed, and it keeps
  // the ids from being used again.
  std::map<uintptr_t, bool> handles;  // id -> still open
  // window
  bool serverPresent = true;
  bool applyRefused = false;
  Log log;

  // The access asked for must be the same value the service record carries as its desiredAccess. A
  // closed manager, a missing service and another name all give null.
  ServiceRef Open(const std::string& name, uint32_t access) override {
    log.push_back("open");
    EXPECT_EQ(access, 0xF01FFu);
    if (!managerOpen || !registered || name != "ZNTP") return nullptr;
    return NewHandle();
  }
  ServiceRef Create(const ServiceRecord& record) override {
    log.push_back("create");
    if (!managerOpen || registered) return nullptr;
    created = record;
    registered = true;
    return NewHandle();
  }
  bool Start(ServiceRef s) override {
    log.push_back("start");
    if (!Valid(s) || running || startRefused || markedForDeletion) return false;
    return running = true;
  }
  // Stopping needs no Reap: the handle passed in is still open, so a marked service could not
  // disappear before the Close that follows.
  bool Stop(ServiceRef s) override {
    log.push_back("stop");
    if (!Valid(s) || !running) return false;
    running = false;
    return true;
  }
  // Only the mark is set here. The service goes away in the Close that releases the last handle,
  // so an installed test made before that would still find it.
  bool Delete(ServiceRef s) override {
    log.push_back("delete");
    if (!Valid(s) || markedForDeletion) return false;
    return markedForDeletion = true;
  }
  // Null is let through before the check and the log, since the actions may close what they failed
  // to open. For a real handle Reap must run after the entry is set to false, or the handle being
  // closed would still count as open.
  void Close(ServiceRef s) override {
    if (!s) return;
    EXPECT_TRUE(Valid(s)) << "closed twice or never opened";
    log.push_back("close");
    handles[Id(s)] = false;
    Reap();
  }

  // The call is logged before the throw, so a refused run shows "apply" as its one line.
  void Apply() override {
    log.push_back("apply");
    if (applyRefused) throw EIniFileException(kServerFolder + "ZNTP.INI");
  }
  std::string ServerFolderText() override { return kServerFolder; }
  std::string ProgramPath() override { return kProgram; }
  // The lookup is logged, which lets the silent cases prove that they never ask.
  bool FileExists(const std::string& path) override {
    log.push_back("exists " + path);
    return serverPresent;
  }
  void ShowMessage(const std::string& text) override { log.push_back("msg " + text); }
  void WaitAndPump(uint32_t ms) override { log.push_back("wait " + std::to_string(ms)); }
  void SetServiceButtons(bool installed) override {
    log.push_back(installed ? "buttons installed" : "buttons not installed");
  }

  int OpenHandles() const {
    int n = 0;
    for (auto& [id, open] : handles) n += open;
    return n;
  }

 private:
  static uintptr_t Id(ServiceRef s) { return reinterpret_cast<uintptr_t>(s); }
  // Entries are never erased, so size plus one is a new id each time and never 0, which would read
  // as null.
  ServiceRef NewHandle() {
    uintptr_t id = handles.size() + 1;
    handles[id] = true;
    return reinterpret_cast<ServiceRef>(id);
  }
  bool Valid(ServiceRef s) const {
    auto it = handles.find(Id(s));
    return s && it != handles.end() && it->second;
  }
  // All four conditions must hold at once. With heldElsewhere at 1, the last Close leaves the
  // service registered, and the following installed test opens it and shows the buttons as
  // installed.
  void Reap() {
    if (markedForDeletion && !running && OpenHandles() == 0 && heldElsewhere == 0) {
      registered = false;
      markedForDeletion = false;
    }
  }
};

// The folder name holds a space, so the quotes keep the path in one piece; parsed back, the
// command line gives the single parameter that selects service mode.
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

// One situation, the full log expected from it and whether the service runs afterwards. Logs are
// compared whole, so an extra, missing or moved call fails the case.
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
      {"operator, start refused", true, true, true, false, true,
       {"apply", exists, "create", "start", Msg(kMsgStartFailed), "close", "open", "close", "buttons installed"},
       false},
      {"silent, start refused", false, true, true, false, true,
       {"apply", "create", "start", "close", "open", "close", "buttons installed"}, false},
      // An existing registration is neither replaced nor started.
      {"operator, already registered", true, true, true, true, false,
       {"apply", exists, "create", Msg(kMsgInstallFailed), "open", "close", "buttons installed"}, false},
      {"silent, already registered", false, true, true, true, false,
       {"apply", "create", "open", "close", "buttons installed"}, false},
      {"operator, no manager", true, true, false, false, false,
       {"apply", exists, "create", Msg(kMsgInstallFailed), "open", "buttons not installed"}, false},
      {"silent, no manager", false, true, false, false, false,
       {"apply", "create", "open", "buttons not installed"}, false},
  };
  for (const InstallCase& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.serverPresent = c.serverPresent;
    w.managerOpen = c.managerOpen;
    w.registered = c.registeredBefore;
    w.startRefused = c.startRefused;
    // The one World serves as manager and window, so the calls to both land in a single log and
    // their order relative to each other is checked.
    InstallAction(w, w, c.byOperator);
    EXPECT_EQ(w.log, c.log);
    EXPECT_EQ(w.running, c.runningAfter);
    EXPECT_EQ(w.OpenHandles(), 0);
  }
}

TEST(Registration, InstallCreatesTheGuardianRecord) {
  World w;
  InstallAction(w, w, true);
  ASSERT_TRUE(w.created);
  EXPECT_EQ(w.created->commandLine, GuardianServiceRecord(kProgram).commandLine);
  EXPECT_EQ(w.created->name, "ZNTP");
}

// The exception must leave InstallAction unhandled, for an operator and a silent run alike, before
// the server is looked for or a service created.
TEST(Registration, RefusedApplyEndsTheInstallBeforeAnythingElse) {
  for (bool byOperator : {true, false}) {
    World w;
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
  // With no manager the service can't be reached, so it stays registered although the buttons say
  // it is not installed.
  bool registeredAfter;
};

TEST(Registration, RemoveAction) {
  // A failed open does not end the removal: the null handle goes through stop and delete, and each
  // reports its own failure after the usual wait. No "close" appears, as closing null is not
  // logged.
  const Log nothingThere = {"open", Msg(kMsgOpenFailed), "wait 1000", "stop", Msg(kMsgStopFailed), "wait 1000",
                            "delete", Msg(kMsgRemoveFailed), "open", "buttons not installed"};
  const RemoveCase cases[] = {
      // Buttons by the installed test, as after an install: the operator can reinstall.
      {"operator, running", true, true, true, true, 0,
       {"open", "wait 1000", "stop", "wait 1000", "delete", Msg(kMsgRemoved), "close", "open",
        "buttons not installed"},
       false},
      {"silent, running", false, true, true, true, 0,
       {"open", "wait 1000", "stop", "wait 1000", "delete", "close", "open", "buttons not installed"}, false},
      {"operator, stopped", true, true, true, false, 0,
       {"open", "wait 1000", "stop", Msg(kMsgStopFailed), "wait 1000", "delete", Msg(kMsgRemoved), "close",
        "open", "buttons not installed"},
       false},
      // Only marked for deletion while another handle holds it: still installed.
      {"operator, held elsewhere", true, true, true, true, 1,
       {"open", "wait 1000", "stop", "wait 1000", "delete", Msg(kMsgRemoved), "close", "open", "close",
        "buttons installed"},
       true},
      {"operator, not installed", true, true, false, false, 0, nothingThere, false},
      {"operator, no manager", true, false, true, true, 0, nothingThere, true},
      {"silent, not installed", false, true, false, false, 0,
       {"open", "wait 1000", "stop", "wait 1000", "delete", "open", "buttons not installed"}, false},
      {"silent, no manager", false, false, true, true, 0,
       {"open", "wait 1000", "stop", "wait 1000", "delete", "open", "buttons not installed"}, true},
  };
  for (const RemoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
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

// Asks in three states: no service, a registered one, and a registered one behind a closed
// manager, which counts as not installed. The handle count is checked right after the one call
// that opens something.
TEST(Registration, InstalledTestClosesWhatItOpens) {
  World w;
  EXPECT_FALSE(ServiceInstalled(w));
  w.registered = true;
  EXPECT_TRUE(ServiceInstalled(w));
  EXPECT_EQ(w.OpenHandles(), 0);
  w.managerOpen = false;
  EXPECT_FALSE(ServiceInstalled(w));
}

}  // namespace

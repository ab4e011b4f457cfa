// The restart record end to end: the real Zenthrop.exe installed as a
// service, the stand-in server killed and switched off, and what the
// Application log, the event source and the service's failure actions hold.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/Handle_win.h"
#include "record/EventRecord.h"
#include "guardian/ServiceIdentity.h"
#include "service/RecordSetup_win.h"
#include "settings/ServerCFG.h"
#include "support/EventLogReader.h"
#include "support/GuardianTest.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

bool ServiceExists() {
  ServiceHandle scm(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  return scm && static_cast<bool>(ServiceHandle(OpenServiceA(scm.get(), kServiceName, SERVICE_QUERY_STATUS)));
}

bool SourceKeyExists(std::string* messageFile = nullptr) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEventSourceKey, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  RegistryKey key(opened);
  char buf[1024] = {};
  DWORD size = sizeof buf - 1, type = 0;
  if (messageFile && RegQueryValueExA(key.get(), "EventMessageFile", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) ==
                         ERROR_SUCCESS)
    *messageFile = buf;
  return true;
}

std::vector<wt::LoggedEvent> EventsWithId(const std::vector<wt::LoggedEvent>& all, DWORD id) {
  std::vector<wt::LoggedEvent> out;
  std::copy_if(all.begin(), all.end(), std::back_inserter(out), [&](const auto& e) { return e.id == id; });
  return out;
}

std::string Describe(const std::vector<wt::LoggedEvent>& events) {
  std::string out;
  for (const auto& e : events) {
    out += std::to_string(ShownEventId(e.id)) + " type " + std::to_string(e.type) + ":";
    for (const auto& s : e.strings) out += " [" + s + "]";
    out += "\n";
  }
  return out;
}

// The tests of this program share one log: each reads what came after its start.
struct RestartRecord : ::testing::Test {
  size_t before = 0;
  void SetUp() override { before = wt::ReadLoggedEvents().size(); }

  std::vector<wt::LoggedEvent> Logged() const {
    std::vector<wt::LoggedEvent> all = wt::ReadLoggedEvents();
    all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())));
    return all;
  }
  // Waits until the log holds count new entries with id; returns those it holds.
  std::vector<wt::LoggedEvent> WaitForEvents(DWORD id, size_t count = 1, DWORD timeoutMs = 10000) const {
    std::vector<wt::LoggedEvent> found;
    wt::WaitFor(
        [&] {
          found = EventsWithId(Logged(), id);
          return found.size() >= count &&
                 std::all_of(found.begin(), found.end(), [](const auto& e) { return e.complete; });
        },
        timeoutMs);
    return found;
  }
};

std::vector<DWORD> Ids(const std::vector<wt::LoggedEvent>& events) {
  std::vector<DWORD> ids;
  for (const auto& e : events) ids.push_back(e.id);
  return ids;
}

// "H:MM:SS" back to seconds; -1 when it is not that shape.
long Seconds(const std::string& hms) {
  unsigned h = 0, m = 0, sec = 0;
  char tail = 0;
  if (sscanf(hms.c_str(), "%u:%2u:%2u%c", &h, &m, &sec, &tail) != 3 || m > 59 || sec > 59) return -1;
  return static_cast<long>(h * 3600 + m * 60 + sec);
}

TEST_F(RestartRecord, SourceAndFailureActionsComeAndGoWithTheService) {
  const gt::GuardianFolder folder("record_install");
  const std::string& dir = folder.dir;
  const std::string& exe = folder.exe;
  gt::SetKey(dir + kSettingsFileName, kKeyStartServer, "0");

  ASSERT_EQ(wt::Run("\"" + exe + "\" /Install"), 0u);
  ASSERT_TRUE(ServiceExists());
  std::string messageFile;
  ASSERT_TRUE(SourceKeyExists(&messageFile));
  EXPECT_EQ(messageFile, exe);

  {  // closed before the removal: a service marked for deletion goes once no handle holds it
    ServiceHandle scm(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    ServiceHandle service(OpenServiceA(scm.get(), kServiceName, SERVICE_QUERY_CONFIG));
    ASSERT_NE(service.get(), nullptr);
    alignas(SERVICE_FAILURE_ACTIONSA) BYTE buf[4096];
    DWORD needed = 0;
    if (QueryServiceConfig2A(service.get(), SERVICE_CONFIG_FAILURE_ACTIONS, buf, sizeof buf, &needed)) {
      auto* fa = reinterpret_cast<SERVICE_FAILURE_ACTIONSA*>(buf);
      EXPECT_EQ(fa->dwResetPeriod, 86400u);
      ASSERT_EQ(fa->cActions, 4u);
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fa->lpsaActions[i].Type, SC_ACTION_RESTART);
        EXPECT_EQ(fa->lpsaActions[i].Delay, 5000u);
      }
      EXPECT_EQ(fa->lpsaActions[3].Type, SC_ACTION_NONE);
    } else {
      // Wine 8 keeps no failure actions and cannot report them; what it does
      // note is that the install handed them over, with the day's reset period.
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
      EXPECT_NE(wt::WineDebugOutput().find("SERVICE_CONFIG_FAILURE_ACTIONS not implemented: period 86400 "),
                std::string::npos);
    }
  }

  ASSERT_EQ(wt::Run("\"" + exe + "\" /UnInstall"), 0u);
  EXPECT_TRUE(wt::WaitFor([] { return !ServiceExists(); }, 60000));
  EXPECT_FALSE(SourceKeyExists());
}

// An install, a kill and a switch-off, then the removal: what the operator
// finds in the log afterwards, in order.
TEST_F(RestartRecord, KillAndSwitchOffAreInTheLog) {
  const gt::GuardianFolder folder("record_kill");
  const std::string& dir = folder.dir;
  const std::string& exe = folder.exe;
  ASSERT_TRUE(gt::InstallGuardian(exe));
  auto l = gt::WaitForLaunches(dir, 1, 60000);
  ASSERT_EQ(l.size(), 1u);

  auto launched = WaitForEvents(EventId::ServerLaunched);
  ASSERT_EQ(launched.size(), 1u) << Describe(Logged());
  EXPECT_EQ(launched[0].type, EVENTLOG_INFORMATION_TYPE);
  // The command line as the server received it.
  EXPECT_EQ(launched[0].strings, (std::vector<std::string>{std::to_string(l[0].pid), l[0].cmd}));

  Sleep(1500);  // the watch has ticked over a running server
  ASSERT_TRUE(gt::Kill(l[0].pid, 7));
  l = gt::WaitForLaunches(dir, 2, 5000);
  ASSERT_EQ(l.size(), 2u) << "not relaunched";
  auto relaunched = WaitForEvents(EventId::ServerRelaunched);
  ASSERT_EQ(relaunched.size(), 1u) << Describe(Logged());
  EXPECT_EQ(relaunched[0].type, EVENTLOG_WARNING_TYPE);
  // The last: a blank below the text, as the server keeps no console log.
  ASSERT_EQ(relaunched[0].strings.size(), 3u);
  EXPECT_EQ(relaunched[0].strings[2], " ");
  EXPECT_EQ(relaunched[0].strings[0], "7 (0x00000007)");
  long ran = Seconds(relaunched[0].strings[1]);
  EXPECT_GE(ran, 1) << relaunched[0].strings[1];
  EXPECT_LT(ran, 30) << relaunched[0].strings[1];

  // Switched off by hand: the running server is terminated and recorded.
  Sleep(500);
  gt::SetKey(dir + kSettingsFileName, kKeyStartServer, "0");
  ASSERT_TRUE(wt::WaitFor([&] { return !gt::Alive(l[1].pid); }, 60000)) << "not terminated";
  auto off = WaitForEvents(EventId::ServerSwitchedOff);
  ASSERT_EQ(off.size(), 1u) << Describe(Logged());
  EXPECT_EQ(off[0].type, EVENTLOG_INFORMATION_TYPE);
  EXPECT_EQ(off[0].strings, (std::vector<std::string>{std::to_string(l[1].pid)}));

  // The relaunch came within a minute of the first launch, so its launch entry
  // was held back; the guardian's end tells how many were.
  ASSERT_TRUE(gt::UninstallGuardian(exe));
  ASSERT_TRUE(wt::WaitFor([] { return gt::ServiceState() == 0; }, 60000));
  auto held = WaitForEvents(EventId::Suppressed);
  ASSERT_EQ(held.size(), 1u) << Describe(Logged());
  ASSERT_EQ(held[0].strings.size(), 3u);
  EXPECT_EQ(held[0].strings[0], "1");
  EXPECT_EQ(held[0].strings[1], std::to_string(ShownEventId(EventId::ServerLaunched)));

  std::vector<wt::LoggedEvent> all = Logged();
  EXPECT_EQ(Ids(all), (std::vector<DWORD>{EventId::ServiceStarted, EventId::ServerLaunched, EventId::ServerRelaunched,
                                          EventId::ServerSwitchedOff, EventId::Suppressed}))
      << Describe(all);
  EXPECT_FALSE(SourceKeyExists());
}

// A switch-off, then a switch-on minutes later as an operator does it: the
// switch-off is the end's one entry, and the switch-on a launch, with no
// "ended unexpectedly" for the server the switch-off ended.
TEST_F(RestartRecord, ASwitchOnIsALaunchAndNoUnexpectedEnd) {
  const gt::GuardianFolder folder("record_switch_on");
  const std::string& dir = folder.dir;
  const std::string& exe = folder.exe;
  ASSERT_TRUE(gt::InstallGuardian(exe));
  auto l = gt::WaitForLaunches(dir, 1, 10000);
  ASSERT_EQ(l.size(), 1u);
  gt::SetKey(dir + kSettingsFileName, kKeyStartServer, "0");
  ASSERT_TRUE(wt::WaitFor([&] { return !gt::Alive(l[0].pid); }, 5000)) << "not terminated";
  ASSERT_EQ(WaitForEvents(EventId::ServerSwitchedOff).size(), 1u) << Describe(Logged());
  gt::SetKey(dir + kSettingsFileName, kKeyStartServer, "1");
  l = gt::WaitForLaunches(dir, 2, 5000);
  ASSERT_EQ(l.size(), 2u) << "not launched after switching on";

  // The guardian's end writes what it held back: everything is in by then.
  ASSERT_TRUE(gt::UninstallGuardian(exe));
  ASSERT_TRUE(wt::WaitFor([] { return gt::ServiceState() == 0; }, 10000));
  ASSERT_EQ(WaitForEvents(EventId::Suppressed).size(), 1u) << Describe(Logged());
  const std::vector<wt::LoggedEvent> all = Logged();
  EXPECT_EQ(Ids(all), (std::vector<DWORD>{EventId::ServiceStarted, EventId::ServerLaunched,
                                          EventId::ServerSwitchedOff, EventId::Suppressed}))
      << Describe(all);
}

// A server that cannot be started: the retries, the summary of those held
// back and the giving up are recorded, and the service is still removed,
// taking its event source with it.
TEST_F(RestartRecord, GivingUpIsRecordedAndStillRemovesTheService) {
  const gt::GuardianFolder folder("record_giveup", false);
  const std::string& dir = folder.dir;
  const std::string& exe = folder.exe;
  const std::string ini = dir + kSettingsFileName;
  gt::SetKey(ini, kKeyAutoRetry, "1");
  gt::SetKey(ini, kKeyRetryCount, "2");
  ASSERT_EQ(wt::Run("\"" + exe + "\" /Install", 30000), 0u);
  ASSERT_TRUE(wt::WaitFor([] { return gt::ServiceState() == 0; }, 60000)) << "service still there";
  EXPECT_FALSE(SourceKeyExists());

  auto gaveUp = WaitForEvents(EventId::GaveUp);
  ASSERT_EQ(gaveUp.size(), 1u) << Describe(Logged());
  EXPECT_EQ(gaveUp[0].type, EVENTLOG_ERROR_TYPE);
  ASSERT_EQ(gaveUp[0].strings.size(), 2u);
  EXPECT_EQ(gaveUp[0].strings[0], "3");
  // ERROR_FILE_NOT_FOUND, with the system's words for it when it has them.
  const std::string& lastError = gaveUp[0].strings[1];
  EXPECT_TRUE(lastError == "2" || lastError.rfind("2 (", 0) == 0) << lastError;

  std::vector<wt::LoggedEvent> all = Logged();
  ASSERT_EQ(Ids(all), (std::vector<DWORD>{EventId::ServiceStarted, EventId::LaunchRetried, EventId::Suppressed,
                                          EventId::GaveUp}))
      << Describe(all);
  EXPECT_EQ(all[1].type, EVENTLOG_WARNING_TYPE);
  EXPECT_EQ(all[1].strings, (std::vector<std::string>{lastError, "1", "2"}));
  EXPECT_EQ(all[2].strings[0], "1");
  EXPECT_EQ(all[2].strings[1], std::to_string(ShownEventId(EventId::LaunchRetried)));
  EXPECT_FALSE(wt::FileExists(dir + "HLDS.LOG"));
}

}  // namespace

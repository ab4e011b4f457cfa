// The restart record end to end: the real Zenthrop.exe installed as a
// service, the stand-in server killed and switched off, and what the
// Application log, the event source and the service's failure actions hold.
#include <gtest/gtest.h>

#include <algorithm>

#include "guardian/EventLogWin.h"
#include "guardian/EventRecord.h"
#include "support/EventLogReader.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

constexpr char kSection[] = "服务器设置";

bool ServiceExists() {
  SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!scm) return false;
  SC_HANDLE s = OpenServiceA(scm, "ZNTP", SERVICE_QUERY_STATUS);
  if (s) CloseServiceHandle(s);
  CloseServiceHandle(scm);
  return s != nullptr;
}

bool SourceKeyExists(std::string* messageFile = nullptr) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEventSourceKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  char buf[1024] = {};
  DWORD size = sizeof buf - 1, type = 0;
  if (messageFile && RegQueryValueExA(key, "EventMessageFile", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) ==
                         ERROR_SUCCESS)
    *messageFile = buf;
  RegCloseKey(key);
  return true;
}

void WriteSettings(const std::string& dir, const std::string& serverPath, bool startServer, bool autoRetry = false,
                   int retryCount = 3) {
  std::string ini = dir + "ZNTP.INI";
  WritePrivateProfileStringA(kSection, "服务器路径", serverPath.c_str(), ini.c_str());
  WritePrivateProfileStringA(kSection, "服务器参数", "-game cstrike", ini.c_str());
  WritePrivateProfileStringA(kSection, "自动重试", autoRetry ? "1" : "0", ini.c_str());
  WritePrivateProfileStringA(kSection, "重试次数", std::to_string(retryCount).c_str(), ini.c_str());
  WritePrivateProfileStringA(kSection, "启动服务器", startServer ? "1" : "0", ini.c_str());
  WritePrivateProfileStringA(kSection, "隐藏窗口", "1", ini.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());  // flush the profile cache
}

// Process ids of every start the stand-in recorded, in order.
std::vector<DWORD> ServerStarts(const std::string& dir) {
  std::vector<DWORD> pids;
  std::string log = wt::ReadFile(dir + "HLDS.LOG");
  for (size_t at = log.find("pid="); at != std::string::npos; at = log.find("pid=", at + 4))
    pids.push_back(strtoul(log.c_str() + at + 4, nullptr, 10));
  return pids;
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

// Waits until the log holds an entry with id (the count-th one, 1-based).
bool WaitForEvent(DWORD id, size_t count = 1, DWORD timeoutMs = 10000) {
  return wt::WaitFor([&] { return EventsWithId(wt::ReadLoggedEvents(), id).size() >= count; }, timeoutMs);
}

TEST(RestartRecord, SourceAndFailureActionsComeAndGoWithTheService) {
  std::string dir = wt::MakeFolder("record_install");
  std::string exe = wt::InstallProgram(dir);
  WriteSettings(dir, dir.substr(0, dir.size() - 1), false);

  ASSERT_EQ(wt::Run("\"" + exe + "\" /Install"), 0u);
  ASSERT_TRUE(ServiceExists());
  std::string messageFile;
  ASSERT_TRUE(SourceKeyExists(&messageFile));
  EXPECT_EQ(messageFile, exe);

  SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE service = OpenServiceA(scm, "ZNTP", SERVICE_QUERY_CONFIG);
  ASSERT_NE(service, nullptr);
  alignas(SERVICE_FAILURE_ACTIONSA) BYTE buf[4096];
  DWORD needed = 0;
  if (QueryServiceConfig2A(service, SERVICE_CONFIG_FAILURE_ACTIONS, buf, sizeof buf, &needed)) {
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
  CloseServiceHandle(service);
  CloseServiceHandle(scm);

  ASSERT_EQ(wt::Run("\"" + exe + "\" /UnInstall"), 0u);
  EXPECT_TRUE(wt::WaitFor([] { return !ServiceExists(); }, 10000));
  EXPECT_FALSE(SourceKeyExists());
}

}  // namespace

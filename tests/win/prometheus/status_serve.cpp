// The Windows half of the Prometheus test (prometheus-scrape.sh): a real
// guardian installed under Wine with its status endpoint on the port the
// script chose, and the script's requests, passed as files in its folder,
// carried out here: kill.req kills the server the guardian runs. done.req
// ends it all; so does the time, whatever the script does.
#include <windows.h>

#include <cstdio>
#include <string>

#include "settings/SettingsKeys.h"
#include "support/GuardedServer.h"
#include "support/GuardianTest.h"
#include "support/WinTest.h"

namespace {

std::string Env(const char* name) {
  char buf[MAX_PATH] = {};
  return GetEnvironmentVariableA(name, buf, sizeof buf) ? buf : "";
}

}  // namespace

int main() {
  const std::string port = Env("ZN_STATUS_PORT");
  const std::string talk = Env("ZN_STATUS_DIR") + "\\";
  if (port.empty() || talk.size() < 2) return 2;
  wt::GuardedServer server("普罗米修斯", {std::string(zn::kKeyStatusPort) + "=" + port});
  if (!server.Install() || !server.WaitForLaunch(1, 60000)) return 3;
  wt::WriteFile(talk + "ready", server.Dir());
  const ULONGLONG until = GetTickCount64() + 240000;
  while (GetTickCount64() < until && !wt::FileExists(talk + "done.req")) {
    if (wt::FileExists(talk + "kill.req")) {
      DeleteFileA((talk + "kill.req").c_str());
      const DWORD pid = server.ServerPids().back();
      wt::WriteFile(talk + "killed", gt::Kill(pid) ? std::to_string(pid) : "failed");
    }
    Sleep(100);
  }
  return 0;
}

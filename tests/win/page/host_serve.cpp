// The Windows half of the host page's browser test and Prometheus's
// discovery test (page-chromium.sh, prometheus-sd.sh): three real guardians
// under Wine, each with its status endpoint on a port the script chose
// (ZN_STATUS_PORTS="p1,p2,p3,p4"). The first copy's server is killed once
// (it is started again), the second copy's switched off, the third one's
// server calls itself by an HTML payload. Then "ready" goes to the script's
// folder (ZN_STATUS_DIR), and the script's requests, passed as files there,
// are carried out: add.req installs a fourth copy on p4 ("added" once its
// server runs); hang.req holds every thread of the third copy's guardian
// ("hung"), as a guardian that hangs would, and resume.req lets it go on
// ("resumed"); unknown.req stops the second copy's guardian and moves its
// ZNTP.INI away ("unknown"), so nothing can be said of its server; done.req
// ends it all, and so does the time, whatever the script does.
#include <windows.h>
#include <tlhelp32.h>

#include <memory>
#include <string>
#include <vector>

#include "settings/SettingsKeys.h"
#include "support/GuardedServer.h"
#include "support/GuardianTest.h"
#include "support/ServiceTest.h"
#include "support/WinTest.h"

namespace {

std::string Env(const char* name) {
  char buf[MAX_PATH] = {};
  return GetEnvironmentVariableA(name, buf, sizeof buf) ? buf : "";
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  for (size_t pos = 0; pos <= text.size();) {
    const size_t comma = std::min(text.find(',', pos), text.size());
    out.push_back(text.substr(pos, comma - pos));
    pos = comma + 1;
  }
  return out;
}

// What the third server calls itself: markup that would run, load or change
// the page if it were ever taken as markup.
constexpr char kPayloadName[] =
    "<script>document.title='PWNED'</script><img src=x onerror=\"document.body.dataset.pwned=1\">";

// Suspends or resumes every thread of a process; how many it reached.
int HoldThreads(DWORD pid, bool hold) {
  zn::KernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot) return 0;
  THREADENTRY32 t{};
  t.dwSize = sizeof t;
  int n = 0;
  for (BOOL more = Thread32First(snapshot.get(), &t); more; more = Thread32Next(snapshot.get(), &t)) {
    if (t.th32OwnerProcessID != pid) continue;
    zn::KernelHandle thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, t.th32ThreadID));
    if (thread && (hold ? SuspendThread(thread.get()) : ResumeThread(thread.get())) != static_cast<DWORD>(-1)) ++n;
  }
  return n;
}

// Carries out a request once its file is there.
template <typename Act>
void OnRequest(const std::string& talk, const char* request, const char* answer, Act act) {
  if (!wt::FileExists(talk + request)) return;
  DeleteFileA((talk + request).c_str());
  wt::WriteFile(talk + answer, act() ? "ok" : "failed");
}

}  // namespace

int main() {
  const std::vector<std::string> ports = Split(Env("ZN_STATUS_PORTS"));
  const std::string talk = Env("ZN_STATUS_DIR") + "\\";
  if (ports.size() != 4 || talk.size() < 2) return 2;
  auto key = [](const std::string& port) { return std::string(zn::kKeyStatusPort) + "=" + port; };
  std::vector<std::unique_ptr<wt::GuardedServer>> copies;
  for (const char* name : {"页面一", "页面二", "页面三"})
    copies.push_back(std::make_unique<wt::GuardedServer>(name, std::vector<std::string>{key(ports[copies.size()])}));
  wt::WriteFile(copies[2]->Dir() + "HOSTNAME.TXT", kPayloadName);
  for (auto& c : copies)
    if (!c->Install() || !c->WaitForLaunch(1, 60000)) return 3;

  // Killed: the guardian starts it again at once, and the page tells the end.
  if (!gt::Kill(copies[0]->ServerPids().back(), 7) || !copies[0]->WaitForLaunch(2, 60000)) return 4;
  // Switched off by hand.
  const DWORD second = copies[1]->ServerPids().back();
  gt::SetKey(copies[1]->Dir() + zn::kSettingsFileName, zn::kKeyStartServer, "0");
  if (!wt::WaitFor([&] { return !gt::Alive(second); }, 60000)) return 5;
  std::string folders;
  for (auto& c : copies) folders += c->Dir() + "\r\n";
  wt::WriteFile(talk + "ready", folders);

  const DWORD third = wt::ServiceProcessId("ZNTP3");
  bool held = false;
  const std::string secondIni = copies[1]->Dir() + zn::kSettingsFileName;
  bool moved = false;
  const ULONGLONG until = GetTickCount64() + 240000;
  while (GetTickCount64() < until && !wt::FileExists(talk + "done.req")) {
    OnRequest(talk, "add.req", "added", [&] {
      copies.push_back(std::make_unique<wt::GuardedServer>("页面四", std::vector<std::string>{key(ports[3])}));
      return copies.back()->Install() && copies.back()->WaitForLaunch(1, 60000);
    });
    OnRequest(talk, "hang.req", "hung", [&] { return (held = HoldThreads(third, true) > 0); });
    OnRequest(talk, "unknown.req", "unknown", [&] {
      return wt::StopService("ZNTP2") && wt::WaitForServiceState("ZNTP2", SERVICE_STOPPED, 15000) &&
             (moved = MoveFileA(secondIni.c_str(), (secondIni + ".away").c_str()) != 0);
    });
    OnRequest(talk, "resume.req", "resumed", [&] {
      held = false;
      return HoldThreads(third, false) > 0;
    });
    Sleep(100);
  }
  if (held) HoldThreads(third, false);
  if (moved) MoveFileA((secondIni + ".away").c_str(), secondIni.c_str());
  // Back on, so the folder's end finds what it left.
  gt::SetKey(copies[1]->Dir() + zn::kSettingsFileName, zn::kKeyStartServer, "1");
  return 0;
}

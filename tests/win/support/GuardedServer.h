#pragma once
// The guardian installed as a real service over the stand-in server, for the
// hung-server tests: the settings file written by hand, the servers the
// guardian launched read back from the stand-in's logs.
#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

#include "framework/Handle_win.h"
#include "hang/HangCheck.h"
#include "settings/ServerCFG.h"
#include "support/GuardianTest.h"
#include "support/SettingsFile.h"
#include "support/WinTest.h"

namespace wt {

// A loopback UDP port nothing holds right now. Fixed numbers would collide
// when two test runs share a host: their servers would answer each other's
// guardians.
inline uint16_t FreeUdpPort() {
  if (!SocketsStarted()) return 0;
  zn::Socket s(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof a;
  uint16_t port = 0;
  if (s && bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s.get(), reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  return port;
}

class GuardedServer {
 public:
  // A folder with Zenthrop.exe, the stand-in and a settings file that starts
  // the server hidden on a free port, with `extra` keys ("key=value" lines)
  // and moreParams after the server's own parameters.
  GuardedServer(const std::string& name, const std::vector<std::string>& extra, const std::string& moreParams = "")
      : port_(FreeUdpPort()) {
    dir_ = MakeFolder(name);
    exe_ = InstallProgram(dir_);
    std::string ini = SettingsFileText({{zn::kKeyServerPath, dir_.substr(0, dir_.size() - 1)},
                                        {zn::kKeyServerParams, "-game cstrike -port " + std::to_string(port_) + " +map de_dust2" + moreParams},
                                        {zn::kKeyAutoRetry, "0"},
                                        {zn::kKeyStartServer, "1"},
                                        {zn::kKeyHideWindow, "1"}});
    for (const std::string& line : extra) ini += line + "\r\n";
    WriteFile(dir_ + zn::kSettingsFileName, ini);
  }

  ~GuardedServer() {
    if (installed_) gt::UninstallGuardian(exe_);
    gt::KillAll(dir_);  // the guardian leaves its servers running when it goes
  }

  const std::string& Dir() const { return dir_; }
  uint16_t Port() const { return port_; }

  // Registers and starts the service silently, as "/Install" does, and
  // waits until it runs. Removed at the end also when it never ran: the
  // registration may be there all the same.
  bool Install() {
    installed_ = true;
    return gt::InstallGuardian(exe_);
  }

  // Process ids of every server launched so far, in launch order.
  std::vector<DWORD> ServerPids() const {
    std::vector<DWORD> pids;
    for (const gt::Launch& l : gt::Launches(dir_)) pids.push_back(l.pid);
    return pids;
  }

  // Waits for the n-th launch (1-based); its pid, or 0.
  DWORD WaitForLaunch(size_t n, DWORD timeoutMs) const {
    DWORD pid = 0;
    const bool launched = WaitFor(
        [&] {
          auto pids = ServerPids();
          if (pids.size() < n) return false;
          pid = pids[n - 1];
          return true;
        },
        timeoutMs);
    if (!launched) gt::PrintLaunches(dir_, n, timeoutMs);
    return pid;
  }

  // Queries the stand-in logged as received by pid, all or those it gave this reply.
  int Queries(DWORD pid, const std::string& sent = "") const {
    const std::string log = ReadFile(dir_ + "QUERY.LOG");
    const std::string head = "pid=" + std::to_string(pid) + "|";
    int n = 0;
    for (size_t pos = 0, end; (end = log.find("\r\n", pos)) != std::string::npos; pos = end + 2) {
      std::string line = log.substr(pos, end - pos);
      if (line.starts_with(head) && (sent.empty() || line.ends_with("|sent=" + sent))) ++n;
    }
    return n;
  }

  bool QueryLogExists() const { return FileExists(dir_ + "QUERY.LOG"); }

  void Switch(const char* file, bool on) const {
    if (on)
      WriteFile(dir_ + file, "");
    else
      DeleteFileA((dir_ + file).c_str());
  }

 private:
  uint16_t port_;
  std::string dir_;
  std::string exe_;
  bool installed_ = false;
};

// A server process the test watches by pid: it did not start it.
struct Watched {
  zn::KernelHandle h;
  explicit Watched(DWORD pid) : h(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {}
  bool Running() const { return h && WaitForSingleObject(h.get(), 0) == WAIT_TIMEOUT; }
  // True when it ended within the time.
  bool WaitEnd(DWORD timeoutMs) const { return h && WaitForSingleObject(h.get(), timeoutMs) == WAIT_OBJECT_0; }
  DWORD ExitCode() const {
    DWORD code = 0;
    GetExitCodeProcess(h.get(), &code);
    return code;
  }
};

inline std::string Key(const char* key, const char* value) { return std::string(key) + "=" + value; }

// The lines of one of the stand-in's logs (END.LOG, SAY.LOG ...) that begin
// with the server's pid, without it.
inline std::vector<std::string> LinesOf(const std::string& file, DWORD pid) {
  const std::string log = ReadFile(file);
  const std::string head = "pid=" + std::to_string(pid) + "|";
  std::vector<std::string> lines;
  for (size_t pos = 0, end; (end = log.find("\r\n", pos)) != std::string::npos; pos = end + 2)
    if (log.compare(pos, head.size(), head) == 0) lines.push_back(log.substr(pos + head.size(), end - pos - head.size()));
  return lines;
}

// Whether something answers the game's info query on 127.0.0.1:port within
// the time (a challenge counts: the server is up and serving).
bool Answers(uint16_t port, DWORD timeoutMs);

// The platform's clock as process creation times are kept (a FILETIME).
inline ULONGLONG SystemNow() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace wt

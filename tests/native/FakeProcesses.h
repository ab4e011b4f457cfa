#pragma once
// The platform's process calls in memory, for the launcher, the body and the
// watch tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "process/ProcessApi.h"
#include "settings/SettingsKeys.h"

inline constexpr uint32_t kStillActive = 259;

// Processes that exist only in memory. Every handle is tracked, so a leak or
// a double close shows up.
struct FakeProcesses final : zn::IProcessApi {
  struct Proc {
    bool running = true;
    uint32_t exitCode = kStillActive;
    uint64_t uptime = 0;  // what UptimeMs reports
    std::string program;  // the file it runs from
    uint64_t createdAt = 0;
    // What RunningFrom tells of it besides (see zn::TRunningProcess).
    std::optional<std::string> commandLine = std::nullopt;
    uint64_t ageMs = 60000;
    std::optional<uint64_t> cpuCycles = std::nullopt;
    zn::TRunningProcess::Threads threads = zn::TRunningProcess::Threads::SomeMayRun;
  };
  std::vector<zn::TCreateProcessCall> calls;
  std::function<bool(const zn::TCreateProcessCall&)> launchable = [](const zn::TCreateProcessCall&) { return true; };
  std::vector<Proc> procs;
  std::map<void*, size_t> processOf;  // process handle -> index
  std::set<void*> open;
  std::vector<std::pair<void*, uint32_t>> terminations;
  int badCloses = 0;
  bool terminable = true;  // false: every termination is refused (access denied)
  uintptr_t nextHandle = 0x100;
  uint32_t pid = 1000;   // the last process id handed out
  uint32_t error = 2;    // LastError after a refused launch: ERROR_FILE_NOT_FOUND
  uint64_t cores = ~uint64_t{0};  // the host's logical processors
  size_t created = 0;
  uint64_t clock = 1000;                // creation times of launched servers
  std::vector<std::string> lookedFrom;  // every RunningFrom's program path
  // Process handle values the system hands out again, first to last.
  std::vector<void*> reused;

  bool Create(const zn::TCreateProcessCall& call, zn::TProcessInformation& info) override {
    calls.push_back(call);
    if (calls.size() == 100000) {
      // A retry loop that does not end: fail, and end it by succeeding.
      ADD_FAILURE() << "runaway retry loop";
      launchable = [](const zn::TCreateProcessCall&) { return true; };
    }
    if (!launchable(call)) return false;
    ++created;
    // The program is the command line's quoted first token.
    const std::string& line = call.commandLine;
    procs.push_back({.program = line.substr(1, line.find('"', 1) - 1), .createdAt = ++clock, .commandLine = line});
    void* process = NewHandle(procs.size() - 1);
    void* thread = reinterpret_cast<void*>(nextHandle += 4);
    open.insert(thread);
    pid = Pid(procs.size() - 1);
    info = {process, thread, pid, static_cast<uint32_t>(2000 + procs.size())};
    return true;
  }
  std::vector<zn::TRunningProcess> RunningFrom(const std::string& program) override {
    lookedFrom.push_back(program);
    std::vector<zn::TRunningProcess> found;
    for (size_t i = 0; i < procs.size(); ++i)
      if (procs[i].running && procs[i].program == program) {
        const Proc& p = procs[i];
        found.push_back({NewHandle(i), Pid(i), p.createdAt, p.ageMs, p.cpuCycles, p.threads, p.commandLine});
      }
    return found;
  }
  bool ExitCode(void* h, uint32_t& code) override {
    auto it = processOf.find(h);
    if (it == processOf.end() || !open.count(h)) return false;
    const Proc& p = procs[it->second];
    code = p.running ? kStillActive : p.exitCode;
    return true;
  }
  bool Terminate(void* h, uint32_t code) override {
    terminations.emplace_back(h, code);
    if (!terminable) return false;
    auto it = processOf.find(h);
    if (it == processOf.end() || !open.count(h)) return false;
    Proc& p = procs[it->second];
    if (p.running) {
      p.running = false;
      p.exitCode = code;
    }
    return true;
  }
  void Close(void* h) override {
    if (!open.erase(h)) ++badCloses;
  }
  uint32_t LastError() override { return error; }
  uint64_t SystemCores() override { return cores; }
  uint64_t UptimeMs(void* h) override {
    auto it = processOf.find(h);
    return it == processOf.end() ? 0 : procs[it->second].uptime;
  }

  // The process id of the i-th process (launched or running from a file).
  static uint32_t Pid(size_t i) { return static_cast<uint32_t>(1000 + i + 1); }
  // A server nobody launched through the fake: started by hand, or by an
  // earlier guardian, from program, with the default parameters unless
  // told its own. Its index.
  size_t RunFrom(const std::string& program, uint64_t createdAt, const std::string& params = zn::kDefaultServerParams) {
    procs.push_back({.program = program, .createdAt = createdAt, .commandLine = "\"" + program + "\" " + params});
    return procs.size() - 1;
  }

  // Ends the i-th process, or the one behind a process handle.
  void End(size_t i, uint32_t code, uint64_t uptime = 0) {
    Proc& p = procs.at(i);
    p.running = false;
    p.exitCode = code;
    p.uptime = uptime;
  }
  void EndProcess(void* process, uint32_t code, uint64_t uptime = 0) { End(processOf.at(process), code, uptime); }
  size_t launches() const { return created; }

 private:
  void* NewHandle(size_t i) {
    void* h = reinterpret_cast<void*>(nextHandle += 4);
    if (!reused.empty()) {
      h = reused.front();
      reused.erase(reused.begin());
    }
    processOf[h] = i;
    open.insert(h);
    return h;
  }
};

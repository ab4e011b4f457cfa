#pragma once
// What lies around the guardian, in memory: processes, a settings file, a
// service whose stop flag, request loop, timer and remove action do what the
// test says, and a clock the test moves. Every guardian test builds its
// guardian on one of these.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "FakeProcesses.h"
#include "FakeProfile.h"
#include "guardian/Guardian.h"
#include "guardian/GuardianHost.h"
#include "settings/ServerCFG.h"

// The host-wide claims on server programs that the hosts of one test share:
// program -> the host that holds it.
struct FakeClaims {
  std::map<std::string, const void*> holder;
};

struct FakeGuardianHost : zn::IGuardianHost {
  static constexpr char kFolder[] = "C:\\srv\\";

  // A fresh host forgets the server a test before it left: the guardian's
  // record of its server is the process's own.
  explicit FakeGuardianHost(FakeProcesses& p) : procs(p) {
    zn::ServerProcess = {};
    zn::LaunchSucceeded = false;
    zn::LoadSettings(defaults, ini, kFolder);
  }

  FakeProcesses& procs;
  FakeProfile profile;
  const std::string file = std::string(kFolder) + "ZNTP.INI";
  zn::TIniFile ini{profile, file};
  zn::sServerCFG defaults;  // the window's record: the read's defaults
  zn::sServerCFG read;
  bool threadAlive = true;
  bool terminated = false;
  bool timer = false;
  int removes = 0;
  int marks = 0;  // by the launcher
  int serves = 0;
  uint64_t now = 1000;
  std::vector<std::string> events;
  std::function<void()> onRemove = [] {};
  std::function<void()> onServe = [this] { terminated = true; };  // a stop request arrives
  // Null: every claim is granted, as on a platform that cannot tell.
  FakeClaims* claims = nullptr;
  std::string claimed;
  // Non-zero: the settings file exists but cannot be read; the record stays
  // the last one read, as the real host keeps it.
  uint32_t lockedError = 0;
  bool inGate = false;  // inside UnlessStopping's action

  // A key of the settings file, as a hand edit leaves it.
  void Set(const std::string& key, const std::string& value) { profile.Set(file, key, value); }

  zn::IProcessApi& Processes() override { return procs; }
  // Every key every time: the fake is the file itself, with no notice to miss.
  const zn::sServerCFG& Settings() override {
    if (!lockedError) zn::GuardianRead(read, ini, defaults);
    return read;
  }
  uint32_t SettingsReadError() override { return lockedError; }
  uint64_t NowMs() override { return now; }
  // The stop came with the system's shutdown; each wait for the server's end
  // moves the clock on (and may end it).
  bool shuttingDown = false;
  std::vector<uint32_t> shutdownWaits;
  std::function<void(void*)> duringShutdownWait = [](void*) {};
  bool ShuttingDown() override { return shuttingDown; }
  void AwaitEndForShutdown(void* process, uint32_t ms) override {
    shutdownWaits.push_back(ms);
    now += ms;
    duringShutdownWait(process);
  }
  bool UnlessStopping(const std::function<void()>& action) override {
    return zn::IGuardianHost::UnlessStopping([&] {
      inGate = true;
      action();
      inGate = false;
    });
  }
  bool ClaimServer(const std::string& program) override {
    if (!claims) return true;
    if (!claimed.empty() && claimed == program) return true;
    Release();
    const auto [at, fresh] = claims->holder.emplace(program, this);
    if (!fresh && at->second != this) return false;
    claimed = program;
    return true;
  }
  // The guardian's process ends: its claim with it.
  void Release() {
    if (claims && !claimed.empty()) claims->holder.erase(claimed);
    claimed.clear();
  }
  bool StopRequested() override { return terminated; }
  void MarkStopped() override {
    ++marks;
    terminated = true;
    events.push_back("mark");
  }
  bool ServiceThreadAlive() override { return threadAlive; }
  void ServeRequests() override {
    ++serves;
    onServe();
  }
  // Locked as the real timer is: the service's body and the tick's thread
  // both turn it on and off.
  std::mutex timerLock;
  void SetWatchTimer(bool enabled) override {
    std::lock_guard<std::mutex> g(timerLock);
    timer = enabled;
    events.push_back(enabled ? "timer on" : "timer off");
  }
  // The stop's steps as reported to the manager, each with its bound.
  std::vector<uint32_t> stopProgress;
  void StopProgress(uint32_t ms) override { stopProgress.push_back(ms); }
  void RemoveOwnService() override {
    ++removes;
    events.push_back(timer ? "remove(timer on)" : "remove");
    onRemove();
  }
};

// The real guardian on a fake host, under one name, as the tests drive both.
struct GuardianOnFakeHost : FakeGuardianHost, zn::TGuardian {
  explicit GuardianOnFakeHost(FakeProcesses& p)
      : FakeGuardianHost(p), zn::TGuardian(static_cast<zn::IGuardianHost&>(*this)) {}
};

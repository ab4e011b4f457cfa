#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "framework/Handle_win.h"

namespace zn {

// Our own service framework over the service control manager. A service
// object exists in every mode; only service mode runs it (RunService).
class TService {
 public:
  TService(std::string name, std::string displayName);
  virtual ~TService() = default;
  TService(const TService&) = delete;
  TService& operator=(const TService&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& DisplayName() const { return displayName_; }
  // Before Run: the name the dispatcher and the control handler go by must
  // be the one the service is registered under.
  void Rename(std::string name, std::string displayName) {
    name_ = std::move(name);
    displayName_ = std::move(displayName);
  }

  // The service thread's termination flag. Setting it wakes nothing.
  bool Terminated() const { return terminated_.load(); }
  void Terminate() { terminated_.store(true); }
  // Runs action unless the thread is marked terminated; a stop or shutdown
  // request that comes meanwhile is accepted (reported stop-pending, the
  // flag set, the requester answered) only once action has returned. For
  // the short calls whose effect a stop must either see or prevent.
  bool UnlessStopping(const std::function<void()>& action);
  // While a stop is under way: one more step of it, which may take up to
  // ms; reported stop-pending with the next checkpoint and a hint that
  // covers the step, as the manager expects of a stop that takes longer
  // than its last wait hint.
  void ReportStopProgress(DWORD ms);
  // True while the service thread runs the body.
  bool ServiceThreadExists() const { return serviceThreadRunning_.load(); }
  // The stop came with the system's shutdown (or its pre-shutdown), not
  // from someone stopping the service.
  bool ShuttingDown() const { return shuttingDown_.load(); }

  // On the service thread: handles queued control requests and other
  // messages of the thread; with wait, blocks until one arrives.
  void ProcessRequests(bool waitForMessage);

  // Service mode: connects to the service control manager on a dispatcher
  // thread, runs ServiceExecute on the service thread once the service is
  // reported running, and pumps the main thread's messages (timer ticks)
  // until the service has stopped. Returns false when the connection fails.
  bool Run();

 protected:
  virtual void ServiceExecute() = 0;
  // Between its messages the main thread also waits for this object, asked
  // again before every wait (null for none), and calls MainObjectSignalled
  // on that same thread once it is signalled.
  virtual HANDLE MainObject() { return nullptr; }
  virtual void MainObjectSignalled() {}

 private:
  static void WINAPI ServiceMain(DWORD argc, LPSTR* argv);
  static DWORD WINAPI ControlHandler(DWORD control, DWORD eventType, LPVOID eventData, LPVOID context);
  void ReportStatus(DWORD state, DWORD exitCode = NO_ERROR);
  void PumpMainThread();

  std::string name_;
  std::string displayName_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> serviceThreadRunning_{false};
  std::atomic<bool> shuttingDown_{false};
  std::atomic<DWORD> serviceThreadId_{0};
  DWORD mainThreadId_ = 0;
  SERVICE_STATUS_HANDLE statusHandle_ = nullptr;
  // The hint of a stop step that gives none of its own: the last tick's
  // end, a record's flush.
  static constexpr DWORD kStopWaitHintMs = 5000;
  std::atomic<DWORD> currentState_{SERVICE_STOPPED};
  // A stop's progress, under statusLock_: rises with each step reported.
  DWORD checkPoint_ = 0;
  DWORD waitHint_ = kStopWaitHintMs;
  CRITICAL_SECTION statusLock_;
  CRITICAL_SECTION stopGate_;  // a stop's acceptance against UnlessStopping
};

// A timer whose ticks arrive on the thread that created it (the main
// thread), through a hidden message-only window, whichever thread enables it.
class TTimer {
 public:
  TTimer(UINT intervalMs, std::function<void()> onTimer);
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_.load(); }

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void Apply(bool enabled);

  UINT interval_;
  std::function<void()> onTimer_;
  OwnedWindow window_;
  std::atomic<bool> enabled_{false};
};

}  // namespace zn

#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "guardian/EndWatch.h"
#include "guardian/EventRecord.h"
#include "guardian/HangCheck.h"
#include "guardian/ProcessApi.h"
#include "guardian/ScheduledRestart.h"
#include "settings/IniFile.h"
#include "settings/ServerCFG.h"

namespace zn {

// The server the guardian watches: the last one it launched or took over.
// A later launch or take-over replaces it (and releases the replaced
// handles); a failed attempt leaves it alone. A server taken over has no
// thread handle.
extern TProcessInformation ServerProcess;
// Whether the last launch ended with a server in hand: the last
// process-creation attempt succeeded, or a running server was taken over.
extern bool LaunchSucceeded;

// The guardian's fields and rules: launch, the body and the watch tick. The
// service object supplies what lies around them (the settings read, the
// service framework, the watch timer, the remove action) through the hooks.
class TGuardian {
 public:
  explicit TGuardian(IProcessApi& processes) : processes_(&processes) {}
  virtual ~TGuardian() = default;
  TGuardian(const TGuardian&) = delete;
  TGuardian& operator=(const TGuardian&) = delete;

  std::string ServerPath;
  std::string ServerParams;
  bool StartServer = false;
  bool AutoRetry = false;
  int32_t RetryCounter = 0;
  int32_t RetryCount = 0;
  int32_t HideWindow = 0;  // 0 or 1
  // Hung-server detection, from the same read; off unless the file says so.
  HangSettings Hang;
  // Scheduled restarts, likewise; no times unless the file names some.
  ScheduleSettings Schedule;

  // The check that asks a running server whether it still answers. Without
  // one (the default) the tick only watches the exit code.
  void WatchReplies(HangCheck* check) { hangCheck_ = check; }
  // The daily restarts. They ask the server through the check above; without
  // one a pending restart hears nothing and goes ahead once the server has
  // "not answered" for the silence limit.
  void ScheduleRestarts(ScheduledRestart* restart) { restart_ = restart; }

  // One launch. A server already running from the program file the launch
  // would start is taken over instead (the oldest, when there are several),
  // so a guardian started again never runs a second server beside the
  // first. Otherwise a first attempt, then as many retries as allowed, at
  // once; when none succeeds the guardian removes its own service. A stop
  // requested meanwhile ends the retries without removing anything.
  void LaunchServer();
  // The body: read, launch when switched on (or terminate a server left
  // running from the program file when switched off), start watching, serve
  // requests until told to stop.
  void Execute();
  // The watch tick.
  void Tick();

  // Between ticks, on the tick's thread: the server process whose end brings
  // the tick forward, or null. None until the body has finished its first
  // launch and started watching (until then the body's thread writes the
  // server record), and none during a tick's own launch.
  void* ServerEndToAwait() const;
  // That process has ended: the tick runs now, unless the server is switched
  // off or ended within a second of its start (then the regular tick sees it).
  void ServerEnded();

  // The restart record the guardian writes to; none until the service hands
  // one over, so only service mode records anything.
  void SetRecord(EventRecorder* record) { record_ = record; }

 protected:
  // Guardian read into the fields above (RetryCounter excepted), Hang and
  // Schedule included.
  virtual void ReadSettings() = 0;
  // The read every ReadSettings performs: the file's values, the window's
  // record for the defaults.
  void ReadFrom(TIniFile& file, const sServerCFG& defaults);
  // The silent remove action against the guardian's own service.
  virtual void RemoveOwnService() = 0;
  virtual bool ServiceThreadAlive() = 0;
  virtual void MarkTerminated() = 0;
  virtual bool TerminationMarked() = 0;
  // Handles pending service requests, waiting for one when there is none.
  virtual void ServeRequests() = 0;
  virtual void SetWatchTimer(bool enabled) = 0;

 private:
  void Attempt(TCreateProcessCall& call);
  // Makes server the one watched, releasing the handles of the one before.
  void Hold(const TProcessInformation& server);
  // Holds the oldest server running from the program file; the others'
  // ids go to othersLeft. False when none runs.
  bool HoldRunning(std::vector<uint32_t>& othersLeft);
  bool TakeOverRunning();
  void SwitchOffRunning();
  void GiveUp();
  void LaunchFromTick();
  void Watch(bool enabled);
  // The schedule's look, and the record of entries it leaves out.
  void ObserveSchedule(bool runningAndOn);
  // The record's entry for what a tick found and did.
  void Note(const TickOutcome& outcome) {
    if (record_) record_->Tick(outcome);
  }

  IProcessApi* processes_;
  EventRecorder* record_ = nullptr;
  uint32_t lastLaunchError_ = 0;  // why the latest failed attempt failed
  HangCheck* hangCheck_ = nullptr;
  ScheduledRestart* restart_ = nullptr;
  EndWatch endWatch_;
  // Whether the watch timer is on; the tick's thread reads it while the
  // body's thread may write it.
  std::atomic<bool> watching_{false};
};

}  // namespace zn

#pragma once
#include <atomic>
#include <mutex>
#include <cstdint>
#include <string>
#include <vector>

#include "guardian/EndWatch.h"
#include "guardian/GracefulEnd.h"
#include "guardian/GuardianHost.h"
#include "guardian/LaunchExtra.h"
#include "guardian/Outcome.h"
#include "guardian/OutcomeSink.h"
#include "guardian/ServerLines.h"
#include "process/ProcessApi.h"
#include "guardian/Watch.h"
#include "settings/SettingsKeys.h"

namespace zn {

// The server the guardian watches: the last one it launched or took over.
// A later launch or take-over replaces it (and releases the replaced
// handles); a failed attempt leaves it alone. A server taken over has no
// thread handle.
extern TProcessInformation ServerProcess;
// Whether the last launch ended with a server in hand: the last
// process-creation attempt succeeded, or a running server was taken over.
extern bool LaunchSucceeded;

// The guardian's rules: launch, the body and the watch tick. What lies
// around them (processes, service framework, timer, settings, remove action)
// comes through the host; the rules that may end a running server are the
// watches, and whoever wants to know what happened is a sink.
class TGuardian {
 public:
  explicit TGuardian(IGuardianHost& host) : host_(host) {}
  TGuardian(const TGuardian&) = delete;
  TGuardian& operator=(const TGuardian&) = delete;

  // Asked every tick in the order added; the first to ask ends the server.
  void AddWatch(IWatch& watch) { watches_.push_back(&watch); }
  // Told every outcome in the order added; none until one is added, so only
  // what the wiring adds hears anything.
  void AddSink(IOutcomeSink& sink) { sinks_.push_back(&sink); }
  // What every launch attempt carries beyond its own call, each in the order
  // added, so a later one sees the call as the earlier ones left it; none by
  // default.
  void AddLaunchExtra(ILaunchExtra& extra) { extras_.push_back(&extra); }
  // The way to ask the server to quit before an end the guardian chooses;
  // without one (or when it cannot reach the server) every end is a
  // termination at once.
  void SetServerLines(IServerLines& lines) { lines_ = &lines; }

  // Reads the settings through the host: the launch and an early end go by
  // the last read (the body's or a tick's).
  void ReadSettings() { settings_ = &host_.Settings(); }
  // The settings of the last read, for a sink that goes by them too: the
  // same record the launch and the tick go by, read on the same threads.
  const sServerCFG& CurrentSettings() const { return *settings_; }
  // Retries made by the current launch.
  int32_t RetryCounter() const { return retryCounter_; }

  // One launch. A server already running as the one the launch would start
  // (the same program file and port) is taken over instead (the oldest,
  // when there are several), so a guardian started again never runs a
  // second server beside the first; one of those that never ran is
  // terminated and replaced. Otherwise a first attempt, then as many
  // retries as allowed, at once; when none succeeds the guardian removes its
  // own service. Nothing at all while another guardian of this host guards
  // the program file, or once a stop has been accepted; a stop requested
  // meanwhile ends the retries without removing anything.
  void LaunchServer();
  // The body: read, launch when switched on (or terminate a server left
  // running from the program file when switched off), start watching, serve
  // requests until told to stop, wait for a tick that is still running.
  void Execute();
  // After the body: the watch timer off, and a tick that was running over.
  // The framework reports the service stopped once the service's body
  // returns, so nothing of the guardian runs after it.
  void StopWatching();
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

 private:
  void Attempt(TCreateProcessCall& call);
  // At the stop, when a watch had the server down for work it has now undone:
  // one creation, nothing watched or retried, its handles let go.
  void StartUnguarded();
  // The creation call's fields that every launch of the server shares.
  TCreateProcessCall ServerCall() const;
  // Makes server the one watched, releasing the handles of the one before.
  void Hold(const TProcessInformation& server);
  // Holds the oldest server running from the program file; the others'
  // ids go to othersLeft. False when none runs.
  bool HoldRunning(std::vector<uint32_t>& othersLeft);
  bool TakeOverRunning();
  // Whether no other guardian guards the program file the settings name;
  // tells it when one does, once for each program so found.
  bool Claimed();
  // Returns once no tick runs.
  void AwaitTick();
  // At the system's shutdown, on the body's thread after the last tick: the
  // running server ended as an end the guardian chooses, quit first.
  void EndForShutdown();
  // Tells a settings file that cannot be read, once for each time it becomes so.
  void NoteSettingsRead();
  void SwitchOffRunning();
  // A relaunch whose failure may pass is tried again at the next tick;
  // false once the failure is not such, or has lasted its minute.
  bool TryAtNextTick();
  void GiveUp();
  void LaunchFromTick();
  void Watch(bool enabled);
  // Whether a watch holds the next launch back for now.
  bool LaunchHeld() const;
  WatchedServer Watched(bool running) const;
  // The first watch to ask ends the running server; none asks, nothing.
  void LookForAnEnd(const WatchedServer& server);
  enum class Ending { Failed, Ended, Asked };
  // Ends the running server, and tells why when it did end; or, for an end
  // that may ask first and a server that can be reached, asks it to quit and
  // leaves the rest to the ticks that follow (watch: the one that asked).
  Ending EndServer(const Outcome& why, IWatch* watch = nullptr);
  // Terminates the server at once, and tells why when it did end.
  bool TerminateServer(const Outcome& why);
  // The end under way, a tick further. False while it still waits, so the
  // tick does nothing else; true once it is over (or none is under way).
  bool AdvanceEnd(bool running);
  void Tell(const Outcome& outcome);
  // What the watches have to tell after their look.
  void TellNotices();
  // A server is now held (launched or taken over): every watch starts over.
  void Started();

  IGuardianHost& host_;
  std::vector<IWatch*> watches_;
  std::vector<IOutcomeSink*> sinks_;
  std::vector<ILaunchExtra*> extras_;
  IServerLines* lines_ = nullptr;
  GracefulEnd ending_;
  // Never null: before the first read, the defaults of an empty record.
  const sServerCFG* settings_ = &kNoSettings;
  int32_t retryCounter_ = 0;
  uint32_t lastLaunchError_ = 0;  // why the latest failed attempt failed
  bool ranThisRun_ = false;       // a server was held since the service started
  int32_t passingTries_ = 0;      // ticks that have tried again after a passing failure
  bool launchLookDue_ = false;     // the watches' look at this launch, after its first creation call
  EndWatch endWatch_;
  // Whether the watch timer is on; the tick's thread reads it while the
  // body's thread may write it.
  std::atomic<bool> watching_{false};
  // Held by a tick for its length, and by the body as it ends.
  std::mutex tick_;
  std::string guardedElsewhere_;  // the program file another guardian guards, as last told
  bool settingsUnreadable_ = false;

  static const sServerCFG kNoSettings;
};

}  // namespace zn

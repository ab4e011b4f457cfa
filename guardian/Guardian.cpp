#include "guardian/Guardian.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "guardian/LaunchFailure.h"
#include "guardian/ServerProgram.h"
#include "guardian/TakeOver.h"

namespace zn {

TProcessInformation ServerProcess;
bool LaunchSucceeded = false;

const sServerCFG TGuardian::kNoSettings{};

uint64_t IGuardianHost::NowMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void TGuardian::TellNotices() {
  for (IWatch* watch : watches_)
    if (std::optional<Outcome> notice = watch->Notice()) Tell(*notice);
}

void TGuardian::Tell(const Outcome& o) {
  if (watches_.empty()) {
    for (IOutcomeSink* sink : sinks_) sink->Told(o);
    return;
  }
  Outcome told = o;
  for (IWatch* watch : watches_) watch->Amend(told);
  for (IOutcomeSink* sink : sinks_) sink->Told(told);
}

WatchedServer TGuardian::Watched(bool running) const {
  return {ServerProcess.hProcess, ServerProcess.dwProcessId, running, settings_->StartServer,
          host_.StopRequested()};
}

void TGuardian::Started() {
  ranThisRun_ = true;
  passingTries_ = 0;
  const WatchedServer server = Watched(true);
  for (IWatch* watch : watches_) watch->Started(server);
}

void TGuardian::Attempt(TCreateProcessCall& call) {
  const sServerCFG& s = *settings_;
  call.commandLine = ServerCommandLine(s.ServerPath, s.ServerParams);
  // Always a directory text, never "none": an empty folder is passed as the
  // empty text and the platform decides what that means.
  call.currentDirectory = s.ServerPath;
  call.placement = PlacementOf(s.CpuAffinity, s.ProcessPriority, host_.Processes().SystemCores());
  for (ILaunchExtra* extra : extras_) extra->Prepare(call, s);
  TProcessInformation created;
  LaunchSucceeded = false;
  // The stop is looked at again right at the creation, and under the host's
  // gate: a stop accepted while the launch got here (the tick's thread, the
  // framework's stop handling) creates nothing, and one that comes during
  // the call is accepted only once the new server exists, so the body's end
  // still sees it.
  const bool asked = host_.UnlessStopping([&] {
    LaunchSucceeded = host_.Processes().Create(call, created);
    // Before the extra's own calls change it.
    if (!LaunchSucceeded) lastLaunchError_ = host_.Processes().LastError();
  });
  // Told before whatever became of the attempt, as when it came first.
  if (std::exchange(launchLookDue_, false))
    for (IWatch* watch : watches_)
      for (const Outcome& o : watch->AtLaunch(s)) Tell(o);
  if (!asked || !LaunchSucceeded) {
    for (ILaunchExtra* extra : extras_) extra->Finished(nullptr);
    return;
  }
  for (ILaunchExtra* extra : extras_) extra->Finished(&created);
  Hold(created);
  Tell({.kind = Outcome::Launched,
        .pid = created.dwProcessId,
        .commandLine = call.commandLine,
        .affinity = call.placement.affinity.value_or(0),
        .priorityClass = call.placement.priorityClass.value_or(0)});
  // Every launch, the body's first as much as a relaunch, gets its own grace.
  Started();
}

void TGuardian::Hold(const TProcessInformation& server) {
  // Nothing reads the replaced server's handles again; keeping them would
  // leak two handles per relaunch for as long as the guardian runs.
  IProcessApi& processes = host_.Processes();
  if (ServerProcess.hThread) processes.Close(ServerProcess.hThread);
  if (ServerProcess.hProcess) processes.Close(ServerProcess.hProcess);
  ServerProcess = server;
  endWatch_.Replaced();
}

bool TGuardian::HoldRunning(std::vector<uint32_t>& othersLeft) {
  // Keyed on the program file and the port, never on the service's name:
  // copies of the guardian guarding other folders must never see each
  // other's servers, and a second server run by hand from the same file on
  // a port of its own is another server.
  IProcessApi& processes = host_.Processes();
  std::vector<TRunningProcess> found = processes.RunningFrom(ServerProgramPath(settings_->ServerPath));
  if (found.empty()) return false;
  // Oldest first; the others are named in that order too.
  std::sort(found.begin(), found.end(), [](const TRunningProcess& a, const TRunningProcess& b) {
    return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.dwProcessId < b.dwProcessId;
  });
  const TakeOverChoice choice = ChooseTakeOver(found, settings_->ServerParams);
  for (const TakeOverChoice::Replaced& r : choice.replace) {
    // Watched, it would be watched for ever: it holds no port and serves
    // nobody, and nothing ends it. Ended, the launch that follows replaces it.
    const TRunningProcess& p = found[r.index];
    if (processes.Terminate(p.hProcess, 0))
      Tell({.kind = Outcome::NeverRanReplaced, .pid = p.dwProcessId, .uptimeMs = p.ageMs, .neverRan = r.why});
    processes.Close(p.hProcess);
  }
  for (size_t i : choice.left) {
    othersLeft.push_back(found[i].dwProcessId);
    processes.Close(found[i].hProcess);
  }
  if (!choice.take) return false;
  const TRunningProcess& taken = found[choice.taken];
  Hold({taken.hProcess, nullptr, taken.dwProcessId, 0});
  return true;
}

bool TGuardian::Claimed() {
  const std::string program = ServerProgramPath(settings_->ServerPath);
  if (host_.ClaimServer(program)) {
    guardedElsewhere_.clear();
    return true;
  }
  // Another guardian of this host guards this file: its server is not ours
  // to launch, take over or end. An ended one held from before is let go,
  // so the ticks that follow only ask again and tell nothing new.
  if (ServerProcess.hProcess) Hold({});
  if (guardedElsewhere_ != program) Tell({.kind = Outcome::GuardedElsewhere, .program = program});
  guardedElsewhere_ = program;
  return false;
}

bool TGuardian::TakeOverRunning() {
  std::vector<uint32_t> othersLeft;
  if (!HoldRunning(othersLeft)) return false;
  Tell({.kind = Outcome::TakenOver, .pid = ServerProcess.dwProcessId, .othersLeft = othersLeft});
  // Its grace starts now, as a launched server's does: nothing says how long
  // it has been silent before the guardian came.
  Started();
  return true;
}

bool TGuardian::TerminateServer(const Outcome& why) {
  if (!host_.Processes().Terminate(ServerProcess.hProcess, 0)) return false;
  Tell(why);
  return true;
}

TGuardian::Ending TGuardian::EndServer(const Outcome& why, IWatch* watch) {
  if (ending_.UnderWay()) return Ending::Asked;
  const sServerCFG& s = *settings_;
  // Only a server this guardian launched (a taken-over one has no thread
  // handle) is asked: what answers on its port may be another's.
  const bool ask = EndAsksFirst(why.kind) && s.QuitWaitSeconds > 0 && ServerProcess.hThread && lines_ &&
                   lines_->Reaches(s);
  if (!ask) return TerminateServer(why) ? Ending::Ended : Ending::Failed;
  lines_->Send("quit");
  ending_.Begin(why, watch, host_.NowMs(), s.QuitWaitSeconds);
  return Ending::Asked;
}

bool TGuardian::AdvanceEnd(bool running) {
  if (!ending_.UnderWay()) return true;
  const uint64_t now = host_.NowMs();
  IWatch* watch = nullptr;
  switch (ending_.Advance(running, now)) {
    case GracefulEnd::Step::Waiting:
      return false;
    case GracefulEnd::Step::EndedByItself: {
      const Outcome told = ending_.Finish(true, now, watch);
      Tell(told);
      if (watch) watch->Terminated(told);
      return true;
    }
    case GracefulEnd::Step::Due: {
      // Its time is up: as any end the guardian chooses. A termination the
      // system refuses is tried again by the next tick. A guardian that is
      // being stopped (not shut down) terminates nothing any more.
      if (host_.StopRequested() && !host_.ShuttingDown()) return false;
      if (!host_.Processes().Terminate(ServerProcess.hProcess, 0)) return false;
      const Outcome told = ending_.Finish(false, now, watch);
      Tell(told);
      if (watch) watch->Terminated(told);
      // Its end is seen by the next tick, as after any termination.
      return false;
    }
  }
  return true;
}

void TGuardian::SwitchOffRunning() {
  // Held, not only terminated, so the ticks that follow find it ended and
  // switched off and do not go after the others one by one.
  if (!Claimed()) return;
  std::vector<uint32_t> othersLeft;
  if (HoldRunning(othersLeft)) TerminateServer({.kind = Outcome::SwitchedOff, .pid = ServerProcess.dwProcessId});
}

TCreateProcessCall TGuardian::ServerCall() const {
  TCreateProcessCall call;
  call.startupInfo.dwFlags = kStartfUseShowWindow;
  call.startupInfo.wShowWindow = settings_->HideWindow ? kSwHide : kSwShow;
  call.processAttributes = {false, true};
  call.threadAttributes = {false, true};
  call.inheritHandles = false;
  call.creationFlags = kCreateDefaultErrorMode;
  return call;
}

void TGuardian::StartUnguarded() {
  const sServerCFG& s = *settings_;
  uint32_t code = 0;
  // A server that still runs was left running already.
  if (host_.Processes().ExitCode(ServerProcess.hProcess, code) && code == kServerStillActive) return;
  if (!s.StartServer) return;
  TCreateProcessCall call = ServerCall();
  call.commandLine = ServerCommandLine(s.ServerPath, s.ServerParams);
  call.currentDirectory = s.ServerPath;
  call.placement = PlacementOf(s.CpuAffinity, s.ProcessPriority, host_.Processes().SystemCores());
  // No launch extras: their ends (a console link, a log kept) go with the
  // guardian, and this server outlives it.
  TProcessInformation created;
  Outcome o{.kind = Outcome::StartedAtStop, .commandLine = call.commandLine};
  if (host_.Processes().Create(call, created)) {
    o.pid = created.dwProcessId;
    if (created.hThread) host_.Processes().Close(created.hThread);
    if (created.hProcess) host_.Processes().Close(created.hProcess);
  } else {
    o.error = host_.Processes().LastError();
  }
  Tell(o);
}

void TGuardian::LaunchServer() {
  TCreateProcessCall call = ServerCall();

  // Tried again at a tick after a passing failure: the retries go on counting.
  if (!passingTries_) retryCounter_ = 0;
  // The body's launch comes after the framework has reported the service
  // running, when a stop may already have been accepted.
  if (host_.StopRequested()) return;
  if (!Claimed()) return;
  if (TakeOverRunning()) {
    LaunchSucceeded = true;
    return;
  }
  // The watches' launch look only tells, so it waits for the first creation
  // call: the server starts that much sooner.
  launchLookDue_ = true;
  Attempt(call);
  while (!LaunchSucceeded) {
    // A stop requested between attempts (the tick's thread, the framework's
    // stop handling) ends the retries: a server started now would outlive
    // the guardian unwatched. Not a giving up: the service is stopping, not
    // unlaunchable, and its registration stays.
    if (host_.StopRequested()) return;
    // Signed on both sides: a count of zero or below allows no retry.
    const sServerCFG& s = *settings_;
    if (!s.AutoRetry || retryCounter_ >= s.RetryCount) {
      if (TryAtNextTick()) return;
      Tell({.kind = Outcome::GaveUp, .error = lastLaunchError_, .attempts = retryCounter_ + passingTries_ + 1});
      GiveUp();
      return;
    }
    Tell({.kind = Outcome::LaunchRetried,
          .error = lastLaunchError_,
          .retry = retryCounter_ + 1,
          .retryCount = s.RetryCount});
    Attempt(call);
    ++retryCounter_;
  }
}

bool TGuardian::TryAtNextTick() {
  // The first launch of a run keeps the rule: an install that cannot start
  // its server at all is given up at once, as it always was. The system's
  // own failure there is no verdict on the install.
  if (!LaunchFailureMayPass(lastLaunchError_) || passingTries_ >= kPassingLaunchTries) return false;
  if (!ranThisRun_ && !LaunchFailureOfTheSystem(lastLaunchError_)) return false;
  ++passingTries_;
  Tell({.kind = Outcome::LaunchRetried, .error = lastLaunchError_, .retry = passingTries_,
        .retryCount = kPassingLaunchTries});
  // Let go, so the next tick launches as for a server not yet started,
  // without telling its end again.
  Hold({});
  return true;
}

void TGuardian::GiveUp() {
  host_.RemoveOwnService();
  // Called from the body, the remove action's own stop request was swallowed
  // by its message processing on this very thread, so the flag is what ends
  // the body. Called from the tick, the stop has normally ended the service
  // thread already and there is nothing left to mark.
  if (host_.ServiceThreadAlive()) host_.MarkStopped();
}

void TGuardian::Execute() {
  Tell({.kind = Outcome::ServiceStarted});
  ReadSettings();
  NoteSettingsRead();
  // The watches' first look: a scheduled time already past waits for its
  // next day, and one that comes before the first tick is not missed.
  const WatchedServer none = Watched(false);
  for (IWatch* watch : watches_) watch->Observe(none, *settings_);
  TellNotices();
  if (settings_->StartServer)
    LaunchServer();
  else
    SwitchOffRunning();
  Watch(true);
  while (!host_.StopRequested()) host_.ServeRequests();
  AwaitTick();
  if (host_.ShuttingDown()) EndForShutdown();
  // No later tick takes what is left: every notice goes out now.
  bool leftDown = false;
  for (IWatch* watch : watches_) {
    host_.StopProgress(watch->EndingMayTakeMs());
    watch->Ending();
    while (std::optional<Outcome> notice = watch->Notice()) Tell(*notice);
    leftDown = leftDown || watch->LeavesServerDown();
  }
  if (leftDown) StartUnguarded();
  // Entries held back this last minute are told before the guardian ends.
  for (IOutcomeSink* sink : sinks_) {
    host_.StopProgress(sink->EndingMayTakeMs());
    sink->Ending();
  }
}

void TGuardian::AwaitTick() {
  // A tick that is running when the stop is accepted creates nothing and
  // ends nothing any more, but it may still be telling and closing.
  std::lock_guard<std::mutex> last(tick_);
}

void TGuardian::EndForShutdown() {
  // No tick may take the end over meanwhile.
  std::lock_guard<std::mutex> tick(tick_);
  IProcessApi& processes = host_.Processes();
  auto running = [&] {
    uint32_t code = 0;
    return processes.ExitCode(ServerProcess.hProcess, code) && code == kServerStillActive;
  };
  if (!ending_.UnderWay()) {
    if (!running()) return;
    ReadSettings();
    if (EndServer({.kind = Outcome::ShutdownEnding, .pid = ServerProcess.dwProcessId}) != Ending::Asked) return;
  }
  // A quarter of a second a step, so the platform hears of it often; a
  // termination the system keeps refusing is given up a few seconds after
  // the wait, as the shutdown will not wait for ever either.
  const int steps = (settings_->QuitWaitSeconds + 5) * 4;
  for (int step = 0; step < steps && !AdvanceEnd(running()); ++step) {
    if (!ending_.UnderWay()) return;  // terminated once its time was up
    host_.AwaitEndForShutdown(ServerProcess.hProcess, 250);
  }
}

void TGuardian::StopWatching() {
  Watch(false);
  // The tick that was running may have turned the timer on again at the
  // end of its launch.
  AwaitTick();
  Watch(false);
}

void TGuardian::NoteSettingsRead() {
  const uint32_t error = host_.SettingsReadError();
  if (error && !settingsUnreadable_) Tell({.kind = Outcome::SettingsUnreadable, .error = error});
  settingsUnreadable_ = error != 0;
}

void TGuardian::LaunchFromTick() {
  // Off while launching: the remove action of a launch that gives up pumps
  // messages, and a tick must never run inside its own launch.
  Watch(false);
  LaunchServer();
  Watch(true);
}

void TGuardian::Watch(bool enabled) {
  // Off before the timer, on after it: the server record the body's launch
  // wrote is complete before the tick's thread may read it.
  if (!enabled) watching_ = false;
  host_.SetWatchTimer(enabled);
  if (enabled) watching_ = true;
}

void* TGuardian::ServerEndToAwait() const {
  return watching_ ? endWatch_.Await(ServerProcess.hProcess) : nullptr;
}

void TGuardian::ServerEnded() {
  void* server = ServerProcess.hProcess;
  endWatch_.Settle(server);
  if (EndWatch::TickNow(host_.Processes().UptimeMs(server), settings_->StartServer)) Tick();
}

bool TGuardian::LaunchHeld() const {
  for (const IWatch* watch : watches_)
    if (watch->HoldsLaunch()) return true;
  return false;
}

void TGuardian::LookForAnEnd(const WatchedServer& server) {
  for (IWatch* watch : watches_) {
    const std::optional<Outcome> asked = watch->Look(server, *settings_);
    if (!asked) continue;
    // Ended as a switched-off server is; launched again as any ended server
    // is, by the tick its end brings forward. The first to ask is the one:
    // the others are not asked once the server is on its way out.
    // Under the stop gate: a stopping guardian leaves its server running,
    // also when a watch asked in the same moment.
    // One asked to quit is the end's own business from here: the watch
    // hears of it once the server has gone.
    Ending ended = Ending::Failed;
    host_.UnlessStopping([&] { ended = EndServer(*asked, watch); });
    if (ended == Ending::Ended) watch->Terminated(*asked);
    return;
  }
}

void TGuardian::Tick() {
  // Held by anyone else only while the body ends: then no tick is wanted.
  std::unique_lock<std::mutex> tick(tick_, std::try_to_lock);
  if (!tick.owns_lock()) return;
  ReadSettings();
  NoteSettingsRead();
  IProcessApi& processes = host_.Processes();
  uint32_t code = 0;
  const bool queried = processes.ExitCode(ServerProcess.hProcess, code);
  const bool running = queried && code == kServerStillActive;
  const WatchedServer server = Watched(running);
  for (IWatch* watch : watches_) watch->Observe(server, *settings_);
  TellNotices();
  // An end under way holds everything else back until the server has gone;
  // one that went by itself is then dealt with as any ended server is.
  if (!AdvanceEnd(running)) {
    for (IOutcomeSink* sink : sinks_) sink->Tick();
    return;
  }
  if (queried && !running) {
    // Ended. A server that chose 259 as its exit code passes for running.
    // Nothing is launched once a stop has been requested: the guardian is
    // ending, and a server it started now would outlive it unwatched.
    endWatch_.Settle(ServerProcess.hProcess);
    // Held: the end is told, and the server launched, by the tick that
    // finds the hold let go.
    if (server.switchedOn && !server.stopping && !LaunchHeld()) {
      Tell({.kind = Outcome::Relaunching,
            .pid = ServerProcess.dwProcessId,
            .exitCode = code,
            .uptimeMs = processes.UptimeMs(ServerProcess.hProcess)});
      LaunchFromTick();
    }
  } else if (!server.switchedOn) {
    passingTries_ = 0;  // a server switched on again is a launch of its own
    // Running, or nothing launched yet (then the call has nothing to end).
    EndServer({.kind = Outcome::SwitchedOff, .pid = ServerProcess.dwProcessId});
  } else if (!ServerProcess.hProcess && !server.stopping && !LaunchHeld()) {
    // Switched on while nothing has been launched in this run: the body
    // started switched off, and the help promises that switching on starts
    // the server at once. Not once the service is stopping, so a launcher
    // that has just given up is not sent round again.
    LaunchFromTick();
  } else if (running && !server.stopping) {
    // A stopping guardian ends nothing it was not told to: the hang check's
    // verdict and a due restart wait for a guardian that stays.
    LookForAnEnd(server);
  }
  for (IOutcomeSink* sink : sinks_) sink->Tick();
}

}  // namespace zn

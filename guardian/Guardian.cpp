#include "guardian/Guardian.h"

#include <algorithm>

#include "guardian/ServerProgram.h"

namespace zn {

TProcessInformation ServerProcess;
bool LaunchSucceeded = false;

const sServerCFG TGuardian::kNoSettings{};

void TGuardian::Tell(const Outcome& o) {
  for (IOutcomeSink* sink : sinks_) sink->Told(o);
}

WatchedServer TGuardian::Watched(bool running) const {
  return {ServerProcess.hProcess, ServerProcess.dwProcessId, running, settings_->StartServer,
          host_.StopRequested()};
}

void TGuardian::Started() {
  const WatchedServer server = Watched(true);
  for (IWatch* watch : watches_) watch->Started(server);
}

void TGuardian::Attempt(TCreateProcessCall& call) {
  const sServerCFG& s = *settings_;
  call.commandLine = ServerCommandLine(s.ServerPath, s.ServerParams);
  // Always a directory text, never "none": an empty folder is passed as the
  // empty text and the platform decides what that means.
  call.currentDirectory = s.ServerPath;
  TProcessInformation created;
  LaunchSucceeded = host_.Processes().Create(call, created);
  if (!LaunchSucceeded) {
    lastLaunchError_ = host_.Processes().LastError();
    return;
  }
  Hold(created);
  Tell({.kind = Outcome::Launched, .pid = created.dwProcessId, .commandLine = call.commandLine});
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
  // Keyed on the program file alone, never on the service's name: copies of
  // the guardian guarding other folders must never see each other's servers.
  IProcessApi& processes = host_.Processes();
  std::vector<TRunningProcess> found = processes.RunningFrom(ServerProgramPath(settings_->ServerPath));
  if (found.empty()) return false;
  // Oldest first; the others are named in that order too.
  std::sort(found.begin(), found.end(), [](const TRunningProcess& a, const TRunningProcess& b) {
    return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.dwProcessId < b.dwProcessId;
  });
  for (size_t i = 1; i < found.size(); ++i) {
    othersLeft.push_back(found[i].dwProcessId);
    processes.Close(found[i].hProcess);
  }
  Hold({found[0].hProcess, nullptr, found[0].dwProcessId, 0});
  return true;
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

bool TGuardian::EndServer(const Outcome& why) {
  if (!host_.Processes().Terminate(ServerProcess.hProcess, 0)) return false;
  Tell(why);
  return true;
}

void TGuardian::SwitchOffRunning() {
  // Held, not only terminated, so the ticks that follow find it ended and
  // switched off and do not go after the others one by one.
  std::vector<uint32_t> othersLeft;
  if (HoldRunning(othersLeft)) EndServer({.kind = Outcome::SwitchedOff, .pid = ServerProcess.dwProcessId});
}

void TGuardian::LaunchServer() {
  TCreateProcessCall call;
  call.startupInfo.dwFlags = kStartfUseShowWindow;
  call.startupInfo.wShowWindow = settings_->HideWindow ? kSwHide : kSwShow;
  call.processAttributes = {false, true};
  call.threadAttributes = {false, true};
  call.inheritHandles = false;
  call.creationFlags = kCreateDefaultErrorMode;

  retryCounter_ = 0;
  if (TakeOverRunning()) {
    LaunchSucceeded = true;
    return;
  }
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
      Tell({.kind = Outcome::GaveUp, .error = lastLaunchError_, .attempts = retryCounter_ + 1});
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
  // The watches' first look: a scheduled time already past waits for its
  // next day, and one that comes before the first tick is not missed.
  const WatchedServer none = Watched(false);
  for (IWatch* watch : watches_) watch->Observe(none, *settings_);
  if (settings_->StartServer)
    LaunchServer();
  else
    SwitchOffRunning();
  Watch(true);
  while (!host_.StopRequested()) host_.ServeRequests();
  // Entries held back this last minute are told before the guardian ends.
  for (IOutcomeSink* sink : sinks_) sink->Ending();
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

void TGuardian::LookForAnEnd(const WatchedServer& server) {
  for (IWatch* watch : watches_) {
    const std::optional<Outcome> asked = watch->Look(server, *settings_);
    if (!asked) continue;
    // Ended as a switched-off server is; launched again as any ended server
    // is, by the tick its end brings forward. The first to ask is the one:
    // the others are not asked once the server is on its way out.
    if (EndServer(*asked)) watch->Terminated(*asked);
    return;
  }
}

void TGuardian::Tick() {
  ReadSettings();
  IProcessApi& processes = host_.Processes();
  uint32_t code = 0;
  const bool queried = processes.ExitCode(ServerProcess.hProcess, code);
  const bool running = queried && code == kServerStillActive;
  const WatchedServer server = Watched(running);
  for (IWatch* watch : watches_) watch->Observe(server, *settings_);
  if (queried && !running) {
    // Ended. A server that chose 259 as its exit code passes for running.
    // Nothing is launched once a stop has been requested: the guardian is
    // ending, and a server it started now would outlive it unwatched.
    endWatch_.Settle(ServerProcess.hProcess);
    if (server.switchedOn && !server.stopping) {
      Tell({.kind = Outcome::Relaunching,
            .pid = ServerProcess.dwProcessId,
            .exitCode = code,
            .uptimeMs = processes.UptimeMs(ServerProcess.hProcess)});
      LaunchFromTick();
    }
  } else if (!server.switchedOn) {
    // Running, or nothing launched yet (then the call has nothing to end).
    EndServer({.kind = Outcome::SwitchedOff, .pid = ServerProcess.dwProcessId});
  } else if (!ServerProcess.hProcess && !server.stopping) {
    // Switched on while nothing has been launched in this run: the body
    // started switched off, and the help promises that switching on starts
    // the server at once. Not once the service is stopping, so a launcher
    // that has just given up is not sent round again.
    LaunchFromTick();
  } else if (running) {
    LookForAnEnd(server);
  }
  for (IOutcomeSink* sink : sinks_) sink->Tick();
}

}  // namespace zn

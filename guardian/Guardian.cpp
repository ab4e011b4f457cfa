#include "guardian/Guardian.h"

#include <algorithm>

#include "guardian/ServerProgram.h"

namespace zn {

void TGuardian::ReadFrom(TIniFile& file, const sServerCFG& defaults) {
  GuardianSettings s;
  GuardianRead(s, file, defaults);
  ServerPath = s.ServerPath;
  ServerParams = s.ServerParams;
  StartServer = s.StartServer;
  AutoRetry = s.AutoRetry;
  RetryCount = s.RetryCount;
  HideWindow = s.HideWindow ? 1 : 0;
  Hang = ReadHangSettings(file, ServerParams);
  Schedule = ReadScheduleSettings(file);
}

TProcessInformation ServerProcess;
bool LaunchSucceeded = false;

void TGuardian::Attempt(TCreateProcessCall& call) {
  call.commandLine = ServerCommandLine(ServerPath, ServerParams);
  // Always a directory text, never "none": an empty folder is passed as the
  // empty text and the platform decides what that means.
  call.currentDirectory = ServerPath;
  TProcessInformation created;
  LaunchSucceeded = processes_->Create(call, created);
  if (!LaunchSucceeded) {
    lastLaunchError_ = processes_->LastError();
    return;
  }
  Hold(created);
  if (record_) record_->ServerLaunched(created.dwProcessId, call.commandLine);
  // Every launch, the body's first as much as a relaunch, gets its own grace.
  if (hangCheck_) hangCheck_->Launched();
}

void TGuardian::Hold(const TProcessInformation& server) {
  // Nothing reads the replaced server's handles again; keeping them would
  // leak two handles per relaunch for as long as the guardian runs.
  if (ServerProcess.hThread) processes_->Close(ServerProcess.hThread);
  if (ServerProcess.hProcess) processes_->Close(ServerProcess.hProcess);
  ServerProcess = server;
  endWatch_.Replaced();
}

bool TGuardian::HoldRunning(std::vector<uint32_t>& othersLeft) {
  // Keyed on the program file alone, never on the service's name: copies of
  // the guardian guarding other folders must never see each other's servers.
  std::vector<TRunningProcess> found = processes_->RunningFrom(ServerProgramPath(ServerPath));
  if (found.empty()) return false;
  // Oldest first; the others are named in that order too.
  std::sort(found.begin(), found.end(), [](const TRunningProcess& a, const TRunningProcess& b) {
    return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.dwProcessId < b.dwProcessId;
  });
  for (size_t i = 1; i < found.size(); ++i) {
    othersLeft.push_back(found[i].dwProcessId);
    processes_->Close(found[i].hProcess);
  }
  Hold({found[0].hProcess, nullptr, found[0].dwProcessId, 0});
  return true;
}

bool TGuardian::TakeOverRunning() {
  std::vector<uint32_t> othersLeft;
  if (!HoldRunning(othersLeft)) return false;
  if (record_) record_->ServerTakenOver(ServerProcess.dwProcessId, othersLeft);
  // Its grace starts now, as a launched server's does: nothing says how long
  // it has been silent before the guardian came.
  if (hangCheck_) hangCheck_->Launched();
  return true;
}

void TGuardian::SwitchOffRunning() {
  // Held, not only terminated, so the ticks that follow find it ended and
  // switched off and do not go after the others one by one.
  std::vector<uint32_t> othersLeft;
  if (HoldRunning(othersLeft) && processes_->Terminate(ServerProcess.hProcess, 0))
    Note({TickOutcome::SwitchedOff, ServerProcess.dwProcessId});
}

void TGuardian::LaunchServer() {
  TCreateProcessCall call;
  call.startupInfo.dwFlags = kStartfUseShowWindow;
  call.startupInfo.wShowWindow = HideWindow != 0 ? kSwHide : kSwShow;
  call.processAttributes = {false, true};
  call.threadAttributes = {false, true};
  call.inheritHandles = false;
  call.creationFlags = kCreateDefaultErrorMode;

  RetryCounter = 0;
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
    if (TerminationMarked()) return;
    // Signed on both sides: a count of zero or below allows no retry.
    if (!AutoRetry || RetryCounter >= RetryCount) {
      if (record_) record_->GaveUp(RetryCounter + 1, lastLaunchError_);
      GiveUp();
      return;
    }
    if (record_) record_->LaunchRetried(lastLaunchError_, RetryCounter + 1, RetryCount);
    Attempt(call);
    ++RetryCounter;
  }
}

void TGuardian::GiveUp() {
  RemoveOwnService();
  // Called from the body, the remove action's own stop request was swallowed
  // by its message processing on this very thread, so the flag is what ends
  // the body. Called from the tick, the stop has normally ended the service
  // thread already and there is nothing left to mark.
  if (ServiceThreadAlive()) MarkTerminated();
}

void TGuardian::Execute() {
  if (record_) record_->ServiceStarted();
  ReadSettings();
  // The schedule's first look: a time already past waits for its next day,
  // and one that comes before the first tick is not missed.
  ObserveSchedule(false);
  if (StartServer)
    LaunchServer();
  else
    SwitchOffRunning();
  Watch(true);
  while (!TerminationMarked()) ServeRequests();
  // Entries held back this last minute are told before the guardian ends.
  if (record_) record_->FlushAll();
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
  SetWatchTimer(enabled);
  if (enabled) watching_ = true;
}

void TGuardian::ObserveSchedule(bool runningAndOn) {
  if (!restart_) return;
  restart_->Observe(Schedule, runningAndOn);
  if (auto news = restart_->LeftOutNews(); news && record_) record_->RestartTimesLeftOut(news->leftOut, news->times);
}

void* TGuardian::ServerEndToAwait() const {
  return watching_ ? endWatch_.Await(ServerProcess.hProcess) : nullptr;
}

void TGuardian::ServerEnded() {
  void* server = ServerProcess.hProcess;
  endWatch_.Settle(server);
  if (EndWatch::TickNow(processes_->UptimeMs(server), StartServer)) Tick();
}

void TGuardian::Tick() {
  ReadSettings();
  uint32_t code = 0;
  const bool queried = processes_->ExitCode(ServerProcess.hProcess, code);
  const bool running = queried && code == kServerStillActive;
  ObserveSchedule(running && StartServer);
  const bool restartPending = restart_ && restart_->Pending();
  if (queried && code != kServerStillActive) {
    // Ended. A server that chose 259 as its exit code lands in the other
    // branch and passes for running. Nothing is launched once a stop has
    // been requested: the guardian is ending, and a server it started now
    // would outlive it unwatched.
    endWatch_.Settle(ServerProcess.hProcess);
    if (StartServer && !TerminationMarked()) {
      Note({TickOutcome::Relaunching, ServerProcess.dwProcessId, code, processes_->UptimeMs(ServerProcess.hProcess)});
      LaunchFromTick();
    }
  } else if (!StartServer) {
    // Running, or nothing launched yet (then the call has nothing to end).
    if (processes_->Terminate(ServerProcess.hProcess, 0))
      Note({TickOutcome::SwitchedOff, ServerProcess.dwProcessId});
  } else if (!ServerProcess.hProcess && !TerminationMarked()) {
    // Switched on while nothing has been launched in this run: the body
    // started switched off, and the help promises that switching on starts
    // the server at once. Not once the service is stopping, so a launcher
    // that has just given up is not sent round again.
    LaunchFromTick();
  } else if (queried && hangCheck_ && hangCheck_->Tick(Hang, restartPending)) {
    // Running but no longer answering: ended as a switched-off server is,
    // and launched again as any ended server is, by the tick its end brings
    // forward.
    if (processes_->Terminate(ServerProcess.hProcess, 0))
      Note({TickOutcome::NotAnswering, ServerProcess.dwProcessId, 0, 0, Hang.SilenceSeconds});
  } else if (restartPending) {
    const std::optional<ScheduledRestartDue> due =
        restart_->Decide(Schedule.WaitMinutes, hangCheck_ ? hangCheck_->Answers() : ServerAnswers{});
    // Ended as a switched-off server is; launched again as any ended server.
    if (due && processes_->Terminate(ServerProcess.hProcess, 0)) {
      restart_->Done();
      TickOutcome o{TickOutcome::ScheduledRestart, ServerProcess.dwProcessId};
      o.scheduledMinute = due->scheduledMinute;
      o.humans = due->humans.value_or(-1);
      o.waitedMinutes = due->waitedMinutes;
      Note(o);
    }
  }
  Note({});  // the record's summaries whose minute is over
}

}  // namespace zn

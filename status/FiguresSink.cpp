#include "status/FiguresSink.h"

#include "record/EventRecord.h"
#include "settings/ServerPort.h"

namespace zn {

void FiguresSink::Ended(uint32_t pid, RestartReason reason, std::optional<uint32_t> exitCode) {
  if (counted_ == pid) return;
  counted_ = pid;
  figures_.Stopped(reason, exitCode);
}

void FiguresSink::NoteUpdate(const Outcome& o) {
  switch (o.kind) {
    case Outcome::UpdateFound:
      figures_.Update(UpdateState::Waiting, o.oldBuild, o.newBuild);
      break;
    case Outcome::UpdateEnding:
      figures_.Update(UpdateState::Updating, o.oldBuild, o.newBuild);
      break;
    case Outcome::UpdateFailed:
      // Nothing touched (the files could not be set aside): no install runs.
      if (!o.attempts) figures_.Update(UpdateState::None, 0, o.newBuild);
      break;
    case Outcome::UpdateRolledBack:
      figures_.Update(UpdateState::Refused, 0, o.newBuild);
      break;
    case Outcome::Updated:
    case Outcome::UpdateStopped:
    case Outcome::UpdateUnverified:
      figures_.Update(UpdateState::None, 0, o.newBuild);
      break;
    case Outcome::UpdateChecked:
      // A failing check stays said until one works.
      if (o.checkFault) break;
      if (o.refusedBuild)
        figures_.Update(UpdateState::Refused, 0, o.refusedBuild);
      else
        figures_.Update(UpdateState::None, 0, o.newBuild);
      break;
    case Outcome::UpdateCheckFailed:
      figures_.Update(UpdateState::CheckFailed, 0, o.newBuild, UpdateCheckFaultText(o));
      break;
    default:
      break;
  }
}

void FiguresSink::Told(const Outcome& o) {
  NoteUpdate(o);
  switch (o.kind) {
    case Outcome::Launched:
      counted_.reset();
      figures_.Started(o.pid, false, o.affinity, o.priorityClass);
      break;
    case Outcome::TakenOver:
      counted_.reset();
      figures_.Started(o.pid, true);
      break;
    case Outcome::Relaunching:
      figures_.LastLines(o.lastLines);
      Ended(o.pid, RestartReason::Ended, o.exitCode);
      break;
    case Outcome::SwitchedOff:
      Ended(o.pid, RestartReason::SwitchedOff);
      break;
    case Outcome::NotAnswering:
      figures_.LastLines(o.lastLines);
      Ended(o.pid, RestartReason::Hung);
      break;
    case Outcome::ScheduledRestart:
      Ended(o.pid, RestartReason::Scheduled);
      break;
    case Outcome::HeldUpByDialog:
      figures_.HeldUpBy(o.caption, o.text);
      figures_.LastLines(o.lastLines);
      Ended(o.pid, RestartReason::Dialog);
      break;
    case Outcome::LaunchRetried:
      figures_.LaunchFailed(false);
      break;
    case Outcome::GaveUp:
      figures_.LaunchFailed(true);
      break;
    case Outcome::DiskFree:
      figures_.DiskFree(o.freeBytes);
      break;
    case Outcome::UpdateChecked:
    case Outcome::UpdateFound:
      figures_.Build(o.oldBuild);
      break;
    case Outcome::Updated:
      figures_.Build(o.newBuild);
      figures_.UpdateEnded(UpdateEnd::Updated);
      break;
    case Outcome::UpdateFailed:
      figures_.UpdateEnded(UpdateEnd::Failed);
      break;
    case Outcome::UpdateRolledBack:
      figures_.Build(o.oldBuild);
      figures_.UpdateEnded(UpdateEnd::RolledBack);
      break;
    // Ended for the update, planned as a scheduled restart is; a new build
    // that does not answer, as a hung server is.
    case Outcome::UpdateEnding:
      Ended(o.pid, RestartReason::Scheduled);
      break;
    case Outcome::UpdateNotAnswering:
      Ended(o.pid, RestartReason::Hung);
      break;
    default:
      // A kind added later (a dialog, a console line) changes no figure
      // until it is given one here.
      break;
  }
}

void FiguresSink::Observe(const WatchedServer& server, const sServerCFG& settings) {
  // A server that ended while switched off is told as nothing: the tick's
  // own look is the figures' word on whether it runs.
  if (!server.running) figures_.NotRunning();
  // Ended by itself while switched off: nothing relaunches it, and the
  // switch-on that does later is no end of it.
  if (!server.running && !server.switchedOn && server.process && server.pid) Ended(server.pid, RestartReason::Ended);
  figures_.HangCheckOn(settings.Hang.Enabled);
  figures_.SwitchedOn(settings.StartServer);
  if (configure_) configure_(settings.Status, settings.Hang.QueryPort, ServerAddressOf(settings.ServerParams));
}

}  // namespace zn

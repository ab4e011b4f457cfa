#include "status/FiguresSink.h"

#include "guardian/OutcomeKinds.h"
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
  // Counted, and its lines kept, when the guardian ended it.
  if (endsTold_.Again(o)) return;
  const OutcomeRow& row = RowOf(o.kind);
  if (row.starts) {
    counted_.reset();
    figures_.Started(o.pid, o.kind == Outcome::TakenOver, o.affinity, o.priorityClass);
  }
  if (o.kind == Outcome::HeldUpByDialog) figures_.HeldUpBy(o.caption, o.text);
  if (row.lastLines) figures_.LastLines(o.lastLines);
  // The exit code is the server's own only when it ended by itself.
  if (row.end != EndOf::None)
    Ended(o.pid, row.reason, row.end == EndOf::Server ? std::optional<uint32_t>(o.exitCode) : std::nullopt);
  // What some kinds carry beyond their row: the launch's failures, the disk, the build.
  if (o.kind == Outcome::LaunchRetried || o.kind == Outcome::GaveUp) figures_.LaunchFailed(o.kind == Outcome::GaveUp);
  if (o.kind == Outcome::DiskFree) figures_.DiskFree(o.freeBytes);
  if (o.kind == Outcome::UpdateChecked || o.kind == Outcome::UpdateFound) figures_.Build(o.oldBuild);
  if (o.kind == Outcome::Updated) {
    figures_.Build(o.newBuild);
    figures_.UpdateEnded(UpdateEnd::Updated);
  }
  if (o.kind == Outcome::UpdateFailed) figures_.UpdateEnded(UpdateEnd::Failed);
  if (o.kind == Outcome::UpdateRolledBack) {
    figures_.Build(o.oldBuild);
    figures_.UpdateEnded(UpdateEnd::RolledBack);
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

#include "status/FiguresSink.h"

namespace zn {

void FiguresSink::Told(const Outcome& o) {
  switch (o.kind) {
    case Outcome::Launched:
      figures_.Started(o.pid, false);
      break;
    case Outcome::TakenOver:
      figures_.Started(o.pid, true);
      break;
    case Outcome::Relaunching:
      figures_.Stopped(RestartReason::Ended, &o.lastLines);
      break;
    case Outcome::SwitchedOff:
      figures_.Stopped(RestartReason::SwitchedOff);
      break;
    case Outcome::NotAnswering:
      figures_.Stopped(RestartReason::Hung, &o.lastLines);
      break;
    case Outcome::ScheduledRestart:
      figures_.Stopped(RestartReason::Scheduled);
      break;
    case Outcome::HeldUpByDialog:
      figures_.Stopped(RestartReason::Dialog, &o.lastLines);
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
  figures_.HangCheckOn(settings.Hang.Enabled);
  if (configure_) configure_(settings.Status, settings.Hang.QueryPort);
}

}  // namespace zn

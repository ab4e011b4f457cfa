#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

#include "guardian/EventIds.h"
#include "guardian/Outcome.h"

namespace zn {

// Each kind of outcome described once: what it means for the guarded
// server, and what each listener makes of it. The sinks and the watches that
// amend an outcome read its row instead of keeping lists of kinds of their
// own, so a new kind is taught here, and what it needs beyond the row (its
// entry's words, say) fails to build until it is given.

// Whether an outcome tells the end of the guarded server, and whose doing
// the end was.
enum class EndOf : uint8_t {
  None,      // no end of the server
  Server,    // it ended by itself, as the tick found it; its launch follows
  Guardian,  // the guardian ended it: a watch's termination, the switch-off, the update
};

// Why the server ended or was replaced, as the figures count it. New
// reasons are appended: the figures keep their counts in this order.
enum class RestartReason { Ended, Hung, SwitchedOff, Scheduled, TookOver, Dialog, Updated };
inline constexpr size_t kRestartReasonCount = static_cast<size_t>(RestartReason::Updated) + 1;

// What an alert is about: the events an operator must hear of. Switch-offs,
// scheduled restarts and the guardian's own start and stop are not among
// them; they are what the operator asked for. The texts are the alerts'
// (alerts/AlertText.h).
enum class AlertKind : uint8_t {
  Ended,              // the server ended while switched on and is started again
  NotAnswering,       // it stopped answering, was terminated and is started again
  HeldUpByDialog,     // an error dialog held it up; terminated and started again
  LaunchRetried,      // it could not be launched; the launcher tries again
  GaveUp,             // the launcher gave up and removes the service
  GuardianRestarted,  // the guardian's previous run ended without a stop
  DiskLow,            // the server folder's volume is low on free space
  // The game's update: the server ended for it, the new build installed,
  // and the old build put back (a failed install, a silent new build).
  UpdateEnding,
  Updated,
  UpdateRolledBack,
  // A check could not tell the builds (the client missing or failing, no
  // manifest): once per change of why.
  UpdateCheckFailed,
  // Others may change the update client: no check or install runs.
  UpdateClientOpen,
};
inline constexpr size_t kAlertKindCount = static_cast<size_t>(AlertKind::UpdateClientOpen) + 1;

struct OutcomeRow {
  Outcome::Kind kind;
  // A server is held from now on: launched, or taken over.
  bool starts = false;
  EndOf end = EndOf::None;
  // For an end: the reason it is counted under.
  RestartReason reason = RestartReason::Ended;
  // It carries the server's last lines, which the server log's watch adds
  // when it keeps the log.
  bool lastLines = false;
  std::optional<AlertKind> alert = std::nullopt;
  // Its entry in the restart record; 0: none (the figures alone show it).
  uint32_t event = 0;
  EventType type = EventType::Information;
};

// One row per kind, in the enum's order.
inline constexpr OutcomeRow kOutcomeRows[] = {
    {.kind = Outcome::Nothing},
    {.kind = Outcome::Relaunching, .end = EndOf::Server, .reason = RestartReason::Ended, .lastLines = true,
     .alert = AlertKind::Ended, .event = EventId::ServerRelaunched, .type = EventType::Warning},
    {.kind = Outcome::SwitchedOff, .end = EndOf::Guardian, .reason = RestartReason::SwitchedOff,
     .event = EventId::ServerSwitchedOff, .type = EventType::Information},
    {.kind = Outcome::NotAnswering, .end = EndOf::Guardian, .reason = RestartReason::Hung, .lastLines = true,
     .alert = AlertKind::NotAnswering, .event = EventId::ServerNotAnswering, .type = EventType::Warning},
    {.kind = Outcome::ScheduledRestart, .end = EndOf::Guardian, .reason = RestartReason::Scheduled,
     .event = EventId::ScheduledRestart, .type = EventType::Information},
    {.kind = Outcome::ServiceStarted, .event = EventId::ServiceStarted, .type = EventType::Information},
    {.kind = Outcome::Launched, .starts = true, .event = EventId::ServerLaunched, .type = EventType::Information},
    {.kind = Outcome::TakenOver, .starts = true, .event = EventId::ServerTakenOver, .type = EventType::Information},
    {.kind = Outcome::LaunchRetried, .alert = AlertKind::LaunchRetried, .event = EventId::LaunchRetried,
     .type = EventType::Warning},
    {.kind = Outcome::GaveUp, .alert = AlertKind::GaveUp, .event = EventId::GaveUp, .type = EventType::Error},
    {.kind = Outcome::HeldUpByDialog, .end = EndOf::Guardian, .reason = RestartReason::Dialog, .lastLines = true,
     .alert = AlertKind::HeldUpByDialog, .event = EventId::ServerHeldUpByDialog, .type = EventType::Warning},
    {.kind = Outcome::FilesPermissive, .event = EventId::FilesPermissive, .type = EventType::Warning},
    {.kind = Outcome::SettingsFileConverted, .event = EventId::SettingsFileConverted, .type = EventType::Information},
    {.kind = Outcome::SettingsFileNotConverted, .event = EventId::SettingsFileNotConverted,
     .type = EventType::Warning},
    {.kind = Outcome::RestartTimesLeftOut, .event = EventId::RestartTimesLeftOut, .type = EventType::Warning},
    // A process that never ran is no server of the guardian's yet: its end
    // is nobody's restart.
    {.kind = Outcome::NeverRanReplaced, .event = EventId::ServerNeverRan, .type = EventType::Warning},
    {.kind = Outcome::GuardedElsewhere, .event = EventId::GuardedElsewhere, .type = EventType::Warning},
    {.kind = Outcome::SettingsUnreadable, .event = EventId::SettingsUnreadable, .type = EventType::Warning},
    {.kind = Outcome::CoresLeftOut, .event = EventId::CoresLeftOut, .type = EventType::Warning},
    {.kind = Outcome::PriorityUnknown, .event = EventId::PriorityUnknown, .type = EventType::Warning},
    {.kind = Outcome::DiskFree},
    {.kind = Outcome::DiskLow, .alert = AlertKind::DiskLow, .event = EventId::DiskLow, .type = EventType::Warning},
    {.kind = Outcome::UpdateFound, .event = EventId::UpdateFound, .type = EventType::Information},
    {.kind = Outcome::UpdateWaiting, .event = EventId::UpdateWaiting, .type = EventType::Information},
    // Ended for the update: a reason of its own, planned but no schedule's.
    {.kind = Outcome::UpdateEnding, .end = EndOf::Guardian, .reason = RestartReason::Updated,
     .alert = AlertKind::UpdateEnding, .event = EventId::UpdateEnding, .type = EventType::Information},
    {.kind = Outcome::Updated, .alert = AlertKind::Updated, .event = EventId::Updated, .type = EventType::Information},
    {.kind = Outcome::UpdateFailed, .event = EventId::UpdateFailed, .type = EventType::Error},
    // A new build silent past its grace ends as a hung server does; its
    // alert is the roll-back's that follows.
    {.kind = Outcome::UpdateNotAnswering, .end = EndOf::Guardian, .reason = RestartReason::Hung, .lastLines = true,
     .event = EventId::ServerNotAnswering, .type = EventType::Warning},
    {.kind = Outcome::UpdateRolledBack, .alert = AlertKind::UpdateRolledBack, .event = EventId::UpdateRolledBack,
     .type = EventType::Warning},
    // A check with nothing to do is no news; the figures show the build.
    {.kind = Outcome::UpdateChecked},
    {.kind = Outcome::UpdateStopped, .event = EventId::UpdateStopped, .type = EventType::Warning},
    {.kind = Outcome::UpdateBranchRefused, .event = EventId::UpdateBranchRefused, .type = EventType::Warning},
    {.kind = Outcome::LogRetentionUnreadable, .event = EventId::LogRetentionUnreadable, .type = EventType::Warning},
    {.kind = Outcome::LogRotationHeld, .event = EventId::LogRotationHeld, .type = EventType::Warning},
    {.kind = Outcome::SettingRefused, .event = EventId::SettingRefused, .type = EventType::Warning},
    {.kind = Outcome::SettingUnknownKey, .event = EventId::SettingUnknownKey, .type = EventType::Warning},
    {.kind = Outcome::RemoteConsoleFailed, .event = EventId::RemoteConsoleFailed, .type = EventType::Warning},
    // Ended for the system's shutdown, by the guardian, with no relaunch: no
    // restart, counted as a switch-off would be.
    {.kind = Outcome::ShutdownEnding, .end = EndOf::Guardian, .reason = RestartReason::SwitchedOff,
     .event = EventId::ShutdownEnding, .type = EventType::Information},
    {.kind = Outcome::UpdateCheckFailed, .alert = AlertKind::UpdateCheckFailed, .event = EventId::UpdateCheckFailed,
     .type = EventType::Warning},
    {.kind = Outcome::UpdateUnverified, .event = EventId::UpdateUnverified, .type = EventType::Warning},
    // The old build started once, unguarded, as the guardian goes: no server
    // of its own any more.
    {.kind = Outcome::StartedAtStop, .event = EventId::StartedAtStop, .type = EventType::Warning},
    {.kind = Outcome::LogSweepRefused, .event = EventId::LogSweepRefused, .type = EventType::Warning},
    {.kind = Outcome::UpdateClientOpen, .alert = AlertKind::UpdateClientOpen, .event = EventId::UpdateClientOpen,
     .type = EventType::Warning},
};
inline constexpr size_t kOutcomeKindCount = std::size(kOutcomeRows);

constexpr bool OutcomeRowsHold() {
  for (size_t i = 0; i < kOutcomeKindCount; ++i) {
    const OutcomeRow& r = kOutcomeRows[i];
    // In the enum's order, one row each: a kind appended without its row
    // finds another kind's row, or none.
    if (static_cast<size_t>(r.kind) != i) return false;
    // The type the entry is written with is the one its id says.
    if (r.event && EventTypeOf(r.event) != r.type) return false;
    // Only an end has a reason; a start is no end.
    if (r.starts && r.end != EndOf::None) return false;
    if (r.end == EndOf::None && (r.reason != RestartReason::Ended || r.lastLines)) return false;
    bool listed = r.event == 0;
    for (uint32_t id : kEventIds) listed = listed || id == r.event;
    if (!listed) return false;
  }
  return true;
}
static_assert(OutcomeRowsHold(), "one row per Outcome::Kind, in its order, naming ids of the list");
static_assert(kOutcomeKindCount == static_cast<size_t>(Outcome::kLastKind) + 1,
              "a kind appended to Outcome::Kind needs its row here");

inline constexpr const OutcomeRow& RowOf(Outcome::Kind kind) { return kOutcomeRows[static_cast<size_t>(kind)]; }

// One end, one telling. The guardian tells the end it makes (a watch's
// termination, the switch-off, the update's end) as it makes it; once the
// tick finds that server gone, it tells its end again, as it does any end,
// before the launch that follows. A listener that tells ends keeps one of
// these and passes over that second telling, which is no unexpected end.
class EndsTold {
 public:
  // Whether the outcome is the end of a server whose end was told already.
  bool Again(const Outcome& o) {
    const EndOf end = RowOf(o.kind).end;
    if (end == EndOf::Guardian) {
      ended_ = o.pid;
      return false;
    }
    if (end != EndOf::Server || ended_ != o.pid) return false;
    ended_.reset();
    return true;
  }

 private:
  std::optional<uint32_t> ended_;  // the server the guardian ended last, until seen gone
};

}  // namespace zn

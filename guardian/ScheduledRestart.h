#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "guardian/HangCheck.h"
#include "guardian/RestartSchedule.h"
#include "settings/SettingsKeys.h"

namespace zn {

// Why a pending scheduled restart goes ahead now, and what the record tells.
struct ScheduledRestartDue {
  enum Reason { Empty, WaitOver, Silent };
  Reason reason = Empty;
  int scheduledMinute = 0;     // the time of day that came
  std::optional<int> humans;   // the people on at the last reply since that time; none heard
  int32_t waitedMinutes = 0;   // whole minutes since that time
  bool operator==(const ScheduledRestartDue&) const = default;
};

// A server that has not answered for this long since its scheduled time is
// restarted without waiting on: nobody can be playing on it.
inline constexpr uint64_t kScheduledSilenceMs = 10000;

// The daily restart that waits for an empty server: from a scheduled time on
// the server is asked once a tick who is on it (through the hang check's
// exchange), and it is restarted once nobody is, once the wait is over, or
// once it has stopped answering. Only a running server that is switched on
// is restarted; any launch meanwhile has done what the restart would.
class ScheduledRestart {
 public:
  using LocalClock = std::function<LocalTime()>;
  using Clock = std::function<uint64_t()>;  // milliseconds, never going back

  ScheduledRestart(LocalClock localClock, Clock clock);

  // First thing every tick, whatever the server does, so the schedule sees
  // every minute the clock shows. A time that has come makes a restart
  // pending while the server runs switched on; otherwise none is pending.
  void Observe(const ScheduleSettings& settings, bool runningAndOn);
  bool Pending() const { return pending_.has_value(); }
  // After a look at a value other than the one before: what that value's
  // reading left out and what it keeps, when it left something out. Told
  // once per change of the value, so the record says it once, not every
  // second.
  std::optional<RestartTimes> LeftOutNews();

  // While one is pending, after the tick's query exchange: whether the
  // server is to be restarted now.
  std::optional<ScheduledRestartDue> Decide(int32_t waitMinutes, const ServerAnswers& answers) const;
  // The server was terminated for it.
  void Done() { pending_.reset(); }

 private:
  struct Wait {
    int minute = 0;
    uint64_t since = 0;
  };

  LocalClock localClock_;
  Clock clock_;
  RestartSchedule schedule_;
  std::optional<Wait> pending_;
  std::optional<std::string> lastText_;  // the value at the last look
  std::optional<RestartTimes> news_;
};

}  // namespace zn

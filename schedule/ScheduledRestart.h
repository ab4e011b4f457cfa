#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "query/QueryChannel.h"
#include "schedule/RestartSchedule.h"
#include "guardian/EndWarnings.h"
#include "guardian/ServerLines.h"
#include "guardian/Watch.h"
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
// A watch: it comes after the hang check in the list, whose end of a hung
// server goes first.
class ScheduledRestart final : public IWatch {
 public:
  using LocalClock = std::function<LocalTime()>;
  using Clock = std::function<uint64_t()>;  // milliseconds, never going back

  ScheduledRestart(LocalClock localClock, Clock clock);

  // First thing every tick, whatever the server does, so the schedule sees
  // every minute the clock shows. A time that has come makes a restart
  // pending while the server runs switched on; otherwise none is pending.
  void Observe(const ScheduleSettings& settings, bool runningAndOn);
  bool Pending() const { return pending_.has_value(); }

  // While one is pending, after the tick's query exchange: whether the
  // server is to be restarted now.
  std::optional<ScheduledRestartDue> Decide(int32_t waitMinutes, const ServerAnswers& answers) const;
  // The server was terminated for it.
  void Done() { pending_.reset(); }

  // The exchange the wait asks through, and whose answers it goes by.
  // Without one a pending restart hears nothing and goes ahead once the
  // server has "not answered" for the silence limit.
  void AskThrough(IServerAnswers& replies) { replies_ = &replies; }
  // The way the people still on are warned before the wait's forced end;
  // without one, nobody is.
  void WarnThrough(IServerLines& lines) { lines_ = &lines; }

  void Observe(const WatchedServer& server, const sServerCFG& settings) override;
  std::optional<Outcome> Look(const WatchedServer& server, const sServerCFG& settings) override;
  void Terminated(const Outcome&) override { Done(); }
  // After a look at a value other than the one before, when its reading
  // left entries out: those and the times that count. Once per change of
  // the value, so the record says it once, not every second.
  std::optional<Outcome> Notice() override;

 private:
  struct Wait {
    int minute = 0;
    uint64_t since = 0;
  };

  // The warning due this tick, if people are on to hear it.
  void Warn(const sServerCFG& settings, const ServerAnswers& answers);

  LocalClock localClock_;
  Clock clock_;
  RestartSchedule schedule_;
  std::optional<Wait> pending_;
  IServerAnswers* replies_ = nullptr;
  IServerLines* lines_ = nullptr;
  EndWarnings warnings_;
  std::optional<uint64_t> warnedFor_;  // the wait (its start) the warnings were laid out for
  std::optional<std::string> lastText_;  // the value at the last look
  std::vector<int> times_;                // the times it reads as
  std::optional<Outcome> notice_;
};

}  // namespace zn

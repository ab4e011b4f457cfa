#include "schedule/ScheduledRestart.h"

#include <algorithm>
#include <utility>

namespace zn {

ScheduledRestart::ScheduledRestart(LocalClock localClock, Clock clock)
    : localClock_(std::move(localClock)), clock_(std::move(clock)) {}

void ScheduledRestart::Observe(const ScheduleSettings& s, bool runningAndOn) {
  // Read again whenever the tick's settings hold another value: a hand edit
  // counts from the first tick that sees it, and an unchanged value is not
  // parsed every second.
  if (lastText_ != s.RestartTimes) {
    lastText_ = s.RestartTimes;
    RestartTimes read = ReadRestartTimes(s.RestartTimes);
    times_ = read.times;
    notice_.reset();
    if (!read.leftOut.empty())
      notice_ = Outcome{.kind = Outcome::RestartTimesLeftOut, .leftOut = std::move(read.leftOut), .times = read.times};
  }
  const std::optional<int> due = schedule_.Due(localClock_(), times_);
  if (!runningAndOn) {
    // Switched off, ended, or never launched: a relaunch, if one comes, is
    // the restart, and a server switched off stays off.
    pending_.reset();
    return;
  }
  // A second time coming during a wait joins it: one restart serves both.
  if (due && !pending_) pending_ = Wait{*due, clock_()};
}

std::optional<Outcome> ScheduledRestart::Notice() {
  std::optional<Outcome> notice = std::move(notice_);
  notice_.reset();
  return notice;
}

std::optional<ScheduledRestartDue> ScheduledRestart::Decide(int32_t waitMinutes, const ServerAnswers& a) const {
  if (!pending_) return std::nullopt;
  const uint64_t now = clock_();
  const uint64_t waited = now - pending_->since;
  ScheduledRestartDue due;
  due.scheduledMinute = pending_->minute;
  due.waitedMinutes = static_cast<int32_t>(waited / 60000);
  // Counts from before the scheduled time say nothing of who is on now.
  if (a.counts && a.countsAt >= pending_->since) due.humans = a.counts->Humans();

  if (due.humans == 0) {
    due.reason = ScheduledRestartDue::Empty;
  } else if (waitMinutes <= 0 || waited >= static_cast<uint64_t>(waitMinutes) * 60000) {
    due.reason = ScheduledRestartDue::WaitOver;
  } else if (now - std::max(pending_->since, a.lastHeard) >= kScheduledSilenceMs) {
    due.reason = ScheduledRestartDue::Silent;
  } else {
    return std::nullopt;
  }
  return due;
}

void ScheduledRestart::Observe(const WatchedServer& server, const sServerCFG& settings) {
  Observe(settings.Schedule, server.running && server.switchedOn);
  if (replies_) replies_->AlsoAsk(Pending());
}

void ScheduledRestart::Warn(const sServerCFG& settings, const ServerAnswers& a) {
  const int32_t wait = settings.Schedule.WaitMinutes;
  if (!lines_ || wait <= 0) return;
  const uint64_t since = pending_->since;
  if (warnedFor_ != since) {
    warnings_.Begin(since, since + static_cast<uint64_t>(wait) * 60000);
    warnedFor_ = since;
  }
  // Only people heard since the scheduled time are warned; a bot hears nothing.
  const bool peopleOn = a.counts && a.countsAt >= since && a.counts->Humans() > 0;
  // One that came while nobody was known to be on is said once someone is.
  if (!peopleOn) return;
  if (const std::optional<int> left = warnings_.Due(clock_()); left && lines_->Reaches(settings))
    lines_->Say(WarningFor(settings.RestartNotice, Outcome::ScheduledRestart, *left));
}

std::optional<Outcome> ScheduledRestart::Look(const WatchedServer& server, const sServerCFG& settings) {
  if (!Pending()) return std::nullopt;
  const ServerAnswers answers = replies_ ? replies_->Answers() : ServerAnswers{};
  const std::optional<ScheduledRestartDue> due = Decide(settings.Schedule.WaitMinutes, answers);
  if (!due) {
    Warn(settings, answers);
    return std::nullopt;
  }
  return Outcome{.kind = Outcome::ScheduledRestart,
                 .pid = server.pid,
                 .scheduledMinute = due->scheduledMinute,
                 .humans = due->humans.value_or(-1),
                 .waitedMinutes = due->waitedMinutes};
}

}  // namespace zn

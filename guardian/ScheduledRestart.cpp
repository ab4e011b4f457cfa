#include "guardian/ScheduledRestart.h"

#include <algorithm>
#include <utility>

namespace zn {

ScheduledRestart::ScheduledRestart(LocalClock localClock, Clock clock)
    : localClock_(std::move(localClock)), clock_(std::move(clock)) {}

void ScheduledRestart::Observe(const ScheduleSettings& s, bool runningAndOn) {
  // Parsed again each tick, as every key is read again: a hand edit counts
  // from the next tick on.
  RestartTimes read = ReadRestartTimes(s.RestartTimes);
  const std::optional<int> due = schedule_.Due(localClock_(), read.times);
  if (lastText_ != s.RestartTimes) {
    lastText_ = s.RestartTimes;
    news_.reset();
    if (!read.leftOut.empty()) news_ = std::move(read);
  }
  if (!runningAndOn) {
    // Switched off, ended, or never launched: a relaunch, if one comes, is
    // the restart, and a server switched off stays off.
    pending_.reset();
    return;
  }
  // A second time coming during a wait joins it: one restart serves both.
  if (due && !pending_) pending_ = Wait{*due, clock_()};
}

std::optional<RestartTimes> ScheduledRestart::LeftOutNews() {
  std::optional<RestartTimes> news = std::move(news_);
  news_.reset();
  return news;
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

}  // namespace zn

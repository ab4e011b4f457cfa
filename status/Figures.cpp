/*
 * Keeps the guardian's running account of its server: starts, ends, failed launches, the last info
 * reply and the game's updates. The calls that report events write under lock_, and Now() copies
 * the state under the same lock, so a reader gets one consistent moment. Uptime, the reply's
 * freshness, the update's minutes and the last day are worked out only in Now(). Uptime and the
 * reply's age go by steady_, timestamps and hours by wall_.
 */
#include "status/Figures.h"

#include <algorithm>
#include <numeric>

namespace zn {

uint64_t FiguresSnapshot::RestartsTotal() const { return std::accumulate(restarts.begin(), restarts.end(), uint64_t{0}); }

uint64_t FiguresSnapshot::DayRestarts(RestartReason reason) const {
  uint64_t n = 0;
  for (const auto& hour : lastDay) n += hour[static_cast<size_t>(reason)];
  return n;
}

namespace {

// Rounds down for times before 1970 too: second -1 falls in hour -1, where plain division would
// put it in hour 0 beside second 0.
int64_t HourOf(int64_t unixSeconds) { return unixSeconds >= 0 ? unixSeconds / 3600 : (unixSeconds - 3599) / 3600; }
size_t SlotOf(int64_t hour) { return static_cast<size_t>(((hour % 24) + 24) % 24); }

}  // namespace

// Call with lock_ held; it does not lock. day_ is a ring of 24 hours and dayHour_ says which hour
// a slot holds: hours 1 and 25 share slot 1, and without that stamp the new hour would add to the
// old one's counts.
void Figures::CountInDay(RestartReason reason, int64_t at) {
  const int64_t hour = HourOf(at);
  const size_t slot = SlotOf(hour);
  // A slot last used a day (or more) ago starts again from nothing.
  if (dayHour_[slot] != hour) {
    day_[slot] = {};
    dayHour_[slot] = hour;
  }
  ++day_[slot][static_cast<size_t>(reason)];
}

void Figures::Started(uint32_t pid, bool takenOver, uint64_t affinity, uint32_t priorityClass) {
  std::lock_guard<std::mutex> hold(lock_);
  s_.running = true;
  s_.pid = pid;
  s_.affinity = affinity;
  s_.priorityClass = priorityClass;
  ++s_.serverStarts;
  since_ = steady_();
  // An old reply belongs to the server before this one.
  info_.reset();
  if (takenOver) {
    // Another run of the guardian had it: to this one it is a restart of
    // sorts, and one an operator wants to see.
    ++s_.restarts[static_cast<size_t>(RestartReason::TookOver)];
    s_.lastRestartAt = wall_();
    s_.lastReason = RestartReason::TookOver;
    CountInDay(RestartReason::TookOver, *s_.lastRestartAt);
  }
}

void Figures::Stopped(RestartReason reason, std::optional<uint32_t> exitCode) {
  std::lock_guard<std::mutex> hold(lock_);
  s_.running = false;
  info_.reset();
  ++s_.restarts[static_cast<size_t>(reason)];
  s_.lastRestartAt = wall_();
  s_.lastReason = reason;
  // The clock was read once above and is reused, so the last end, the last restart and the hourly
  // count agree even at the turn of an hour.
  s_.lastEnd = LastEnd{*s_.lastRestartAt, reason, exitCode};
  CountInDay(reason, *s_.lastRestartAt);
}

void Figures::LastLines(const std::vector<std::string>& lines) {
  std::lock_guard<std::mutex> hold(lock_);
  s_.lastLines = lines;
}

void Figures::DiskFree(uint64_t bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  s_.diskFreeBytes = bytes;
}

void Figures::HeldUpBy(const std::string& caption, const std::string& text) {
  std::lock_guard<std::mutex> hold(lock_);
  s_.dialogCaption = caption.substr(0, kDialogTextBytes);
  s_.dialogText = text.substr(0, kDialogTextBytes);
}

void Figures::SwitchedOn(bool on) {
  std::lock_guard<std::mutex> hold(lock_);
  s_.switchedOff = !on;
}

void Figures::LaunchFailed(bool gaveUp) {
  std::lock_guard<std::mutex> hold(lock_);
  ++s_.launchFailures;
  if (gaveUp) {
    s_.running = false;
    s_.gaveUp = true;
  }
}

void Figures::HangCheckOn(bool on) {
  std::lock_guard<std::mutex> hold(lock_);
  s_.hangCheck = on;
}

void Figures::NotRunning() {
  std::lock_guard<std::mutex> hold(lock_);
  s_.running = false;
  info_.reset();
}

void Figures::Heard(const ServerInfo& info) {
  std::lock_guard<std::mutex> hold(lock_);
  // A reply that comes in after the server's end is the old server's.
  if (!s_.running) return;
  info_ = info;
  heardAt_ = steady_();
}

void Figures::Build(uint64_t build) {
  std::lock_guard<std::mutex> hold(lock_);
  // A build of 0 leaves the last known one in place.
  if (build) s_.build = build;
}

void Figures::UpdateEnded(UpdateEnd how) {
  std::lock_guard<std::mutex> hold(lock_);
  ++s_.updates[static_cast<size_t>(how)];
}

void Figures::Update(UpdateState state, uint64_t from, uint64_t offered, const std::string& problem) {
  std::lock_guard<std::mutex> hold(lock_);
  UpdateView& u = s_.update;
  // A repeated report of the same state and build keeps the start, so the minutes go on growing; a
  // change of either restarts them. An offered build of 0 counts as no news and leaves the stored
  // one.
  if (u.state != state || (offered && u.offered != offered)) updateSince_ = wall_();
  u.state = state;
  u.from = from;
  if (offered) u.offered = offered;
  u.problem = problem.substr(0, kDialogTextBytes);
}

std::string UpdateStateText(const UpdateView& u) {
  const std::string minutes = "（已 " + std::to_string(u.minutes) + " 分钟）";
  switch (u.state) {
    case UpdateState::Waiting:
      return "有新版本 " + std::to_string(u.offered) + "，等待空服" + minutes;
    case UpdateState::Updating:
      return "正在更新 " + std::to_string(u.from) + " → " + std::to_string(u.offered) + minutes;
    case UpdateState::Refused:
      return "版本 " + std::to_string(u.offered) + " 已被拒绝（删除 ZNTP.UPDATE.REFUSED 可重试）";
    case UpdateState::CheckFailed:
      return "无法检查更新：" + u.problem;
    case UpdateState::None:
      break;
  }
  return {};
}

FiguresSnapshot Figures::Now() const {
  std::lock_guard<std::mutex> hold(lock_);
  FiguresSnapshot out = s_;
  // Whole minutes, 150 s giving 2; held at 0 if the wall clock was set back since.
  if (out.update.state != UpdateState::None) out.update.minutes = std::max<int64_t>(0, (wall_() - updateSince_) / 60);
  const uint64_t now = steady_();
  if (out.running) out.uptimeMs = now - since_;
  // A stale reply is left out of the copy but stays in info_, so no separate call has to expire
  // it.
  if (out.running && info_ && now - heardAt_ < kInfoFreshMs) out.info = info_;
  // The day as it stands now: hours nothing was counted in read as none.
  const int64_t hour = HourOf(wall_());
  for (size_t h = 0; h < kDayHours; ++h) {
    const int64_t then = hour - static_cast<int64_t>(h);
    const size_t slot = SlotOf(then);
    // Index 0 is the current hour, higher ones lie further back. The stamp check drops counts left
    // from earlier days: at hour 50, slot 1 is read for hour 49 and skipped if it still holds hour
    // 25.
    if (dayHour_[slot] == then) out.lastDay[h] = day_[slot];
  }
  return out;
}

}  // namespace zn

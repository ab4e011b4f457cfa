#include "schedule/RestartSchedule.h"

#include <algorithm>
#include <cstdio>

#include "framework/AnsiText.h"

namespace zn {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<int> ParseTimeOfDay(std::string_view e) {
  if (e.size() != 5 || e[2] != ':' || !IsDigit(e[0]) || !IsDigit(e[1]) || !IsDigit(e[3]) || !IsDigit(e[4]))
    return std::nullopt;
  const int hour = (e[0] - '0') * 10 + (e[1] - '0');
  const int minute = (e[3] - '0') * 10 + (e[4] - '0');
  if (hour > 23 || minute > 59) return std::nullopt;
  return hour * 60 + minute;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

}  // namespace

std::vector<int> ParseRestartTimes(std::string_view text) { return ReadRestartTimes(text).times; }

RestartTimes ReadRestartTimes(std::string_view original) {
  RestartTimes r;
  for (std::string& entry : ListEntries(original)) {
    if (auto t = ParseTimeOfDay(entry))
      r.times.push_back(*t);
    else
      r.leftOut.push_back(std::move(entry));
  }
  std::sort(r.times.begin(), r.times.end());
  r.times.erase(std::unique(r.times.begin(), r.times.end()), r.times.end());
  return r;
}

std::optional<int> RestartSchedule::Due(const LocalTime& now, const std::vector<int>& times) {
  const int64_t stamp = DaysFromCivil(now.year, now.month, now.day) * kMinutesPerDay + now.hour * 60 + now.minute;
  const std::optional<int64_t> last = last_;
  last_ = stamp;
  // The first look, the same minute again, or the clock set back: nothing
  // has come. A time the set-back clock passes again was marked on its day.
  if (!last || stamp <= *last) return std::nullopt;

  const int64_t today = FloorDiv(stamp, kMinutesPerDay);
  const int64_t minuteOfDay = stamp - today * kMinutesPerDay;
  std::optional<int> due;
  int64_t dueAt = 0;
  for (int t : times) {
    // Its latest occurrence up to now; due when that lies after the last look.
    const int64_t day = t <= minuteOfDay ? today : today - 1;
    const int64_t at = day * kMinutesPerDay + t;
    if (at <= *last) continue;
    auto [it, fresh] = firedOn_.try_emplace(t, day);
    if (!fresh && it->second == day) continue;
    it->second = day;
    if (!due || at > dueAt) {
      due = t;
      dueAt = at;
    }
  }
  return due;
}

}  // namespace zn

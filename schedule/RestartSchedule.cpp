#include "schedule/RestartSchedule.h"

#include <algorithm>
#include <cstdio>

#include "framework/AnsiText.h"

namespace zn {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view e) {
  while (!e.empty() && IsBlank(e.front())) e.remove_prefix(1);
  while (!e.empty() && IsBlank(e.back())) e.remove_suffix(1);
  return e;
}

// GBK's full-width forms: 0xA3 then 0xB0 + digit, 0xBA for the colon and
// 0xAC for the comma.
constexpr unsigned char kFullWidthLead = 0xA3;
constexpr unsigned char kFullWidthZero = 0xB0;
constexpr unsigned char kFullWidthColon = 0xBA;
constexpr unsigned char kFullWidthComma = 0xAC;

// The text with those forms made ASCII, walked by character: 0xA3 can be
// the second byte of another character. No GBK second byte is an ASCII
// digit, colon, comma or blank, so the result splits safely byte by byte.
std::string WithAsciiForms(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0, size; i < text.size(); i += size) {
    size = CharSize(text, i, GbkLeadByte);
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto trail = size == 2 ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (size == 2 && lead == kFullWidthLead && trail >= kFullWidthZero && trail < kFullWidthZero + 10)
      out += static_cast<char>('0' + (trail - kFullWidthZero));
    else if (size == 2 && lead == kFullWidthLead && trail == kFullWidthColon)
      out += ':';
    else if (size == 2 && lead == kFullWidthLead && trail == kFullWidthComma)
      out += ',';
    else
      out.append(text.substr(i, size));
  }
  return out;
}

std::optional<int> ParseTimeOfDay(std::string_view e) {
  e = Trimmed(e);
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
  const std::string ascii = WithAsciiForms(original);
  const std::string_view text = ascii;
  RestartTimes r;
  for (size_t start = 0;;) {
    const size_t comma = text.find(',', start);
    const std::string_view entry = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
    if (auto t = ParseTimeOfDay(entry))
      r.times.push_back(*t);
    else if (!Trimmed(entry).empty())
      r.leftOut.emplace_back(Trimmed(entry));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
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

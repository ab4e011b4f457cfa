#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/LocalTime.h"

namespace zn {

// "05:00" or "05:00,17:30": two digits, a colon, two digits per entry, blanks
// around an entry allowed. The full-width digits, colon and comma a Chinese
// input method types count as their ASCII forms. An entry of any other
// shape, or past 23:59, is left out; the rest still count.
std::vector<int> ParseRestartTimes(std::string_view text);

// The same reading, with what it left out: each entry that is not a time,
// without its blanks and with its full-width forms made ASCII. An empty
// entry (",," or a trailing comma) is no entry and never left out.
struct RestartTimes {
  std::vector<int> times;
  std::vector<std::string> leftOut;
};
RestartTimes ReadRestartTimes(std::string_view text);

// When a scheduled time has come, judged from the local clock alone, which
// an operator or daylight saving may set forward or back. Each time comes at
// most once a calendar day; a time the clock jumps over comes at once, and
// one the clock goes through again after being set back does not come twice.
// A time already past when the schedule first looks is not due until its
// next occurrence.
class RestartSchedule {
 public:
  // The scheduled time (minutes after midnight) that has come since the last
  // call, the latest when several have; none when no time has.
  std::optional<int> Due(const LocalTime& now, const std::vector<int>& times);

 private:
  std::optional<int64_t> last_;     // local minutes since 1970-01-01 at the last call
  std::map<int, int64_t> firedOn_;  // time of day -> the local day it last came
};

}  // namespace zn

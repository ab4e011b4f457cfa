#pragma once
#include <string>

namespace zn {

inline constexpr int kMinutesPerDay = 24 * 60;

// The local date and time the system clock shows, to the minute: the time
// an operator's settings speak of, which follows the time zone and daylight
// saving and may be set forward or back.
struct LocalTime {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;
  int minute = 0;
};

// "05:00" for 300.
std::string TimeOfDayText(int minuteOfDay);

}  // namespace zn

/*
 * Formats minutes as HH:MM, hours wrapping at 24: 1500 gives "01:00".
 */
#include "framework/LocalTime.h"

#include <cstdio>

namespace zn {

std::string TimeOfDayText(int minuteOfDay) {
  char buf[8];
  snprintf(buf, sizeof buf, "%02d:%02d", minuteOfDay / 60 % 24, minuteOfDay % 60);
  return buf;
}

}  // namespace zn

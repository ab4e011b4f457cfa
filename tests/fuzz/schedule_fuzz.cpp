// Fuzz target: the scheduled restarts' text as an operator may type it into
// the settings file (GBK, full-width forms and all), and the schedule over a
// local clock that jumps anywhere, as an operator or daylight saving moves it.
#include <algorithm>
#include <cstdint>
#include <string>

#include "FuzzBytes.h"
#include "schedule/RestartSchedule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBytes in(data, size);
  const std::string text = in.Text(in.Byte());
  const zn::RestartTimes read = zn::ReadRestartTimes(text);
  FUZZ_CHECK(zn::ParseRestartTimes(text) == read.times, "the two readings differ");
  for (int t : read.times) FUZZ_CHECK(t >= 0 && t < zn::kMinutesPerDay, "a time of %d", t);
  size_t leftOutBytes = 0;
  for (const std::string& e : read.leftOut) {
    FUZZ_CHECK(!e.empty(), "an empty entry left out");
    leftOutBytes += e.size();
  }
  FUZZ_CHECK(leftOutBytes <= text.size(), "more left out than was written");
  for (int t : read.times) FUZZ_CHECK(zn::TimeOfDayText(t).size() == 5, "%d shown as %s", t, zn::TimeOfDayText(t).c_str());

  zn::RestartSchedule schedule;
  zn::LocalTime now{2026, 11, 1, 3, 12};
  while (!in.Empty()) {
    switch (in.Byte() % 4) {
      case 0: now.minute = (now.minute + 1) % 60; break;  // the clock going on
      case 1: now.hour = in.Byte() % 24, now.minute = in.Byte() % 60; break;
      case 2: now.day = in.Byte() % 31 + 1; break;
      case 3: now.year = 2000 + in.Byte() % 100, now.month = in.Byte() % 12 + 1; break;
    }
    if (const std::optional<int> due = schedule.Due(now, read.times))
      FUZZ_CHECK(std::find(read.times.begin(), read.times.end(), *due) != read.times.end(), "%d is not scheduled", *due);
  }
  return 0;
}

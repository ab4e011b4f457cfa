#pragma once
// The scheduled-restart tests' helpers: a restart time picked from the real
// clock so that it comes soon, and the entries the restarts leave.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "record/EventRecord.h"
#include "schedule/RestartSchedule.h"
#include "support/EventLogReader.h"
#include "support/GuardianTest.h"
#include "support/WinTest.h"

namespace wt {

struct ScheduledTime {
  std::string text;   // "HH:MM", as written to the settings file
  DWORD at = 0;       // GetTickCount when that minute begins
};

// The next minute, or the one after when the next begins too soon for the
// guardian to have read the key first. Written into the settings file, as an
// operator's hand edit would be.
inline ScheduledTime ScheduleSoon(const std::string& iniPath) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  const DWORD now = GetTickCount();
  DWORD untilNext = (60 - t.wSecond) * 1000 - t.wMilliseconds;
  int minute = t.wHour * 60 + t.wMinute + 1;
  if (untilNext < 4000) {
    untilNext += 60000;
    ++minute;
  }
  ScheduledTime s{zn::TimeOfDayText(minute % zn::kMinutesPerDay), now + untilNext};
  gt::SetKey(iniPath, zn::kKeyRestartTimes, s.text);
  return s;
}

// Milliseconds from now until tick count `at` (0 once it has passed).
inline DWORD Until(DWORD at) {
  const LONG left = static_cast<LONG>(at - GetTickCount());
  return left > 0 ? static_cast<DWORD>(left) : 0;
}

// The scheduled-restart entries in the log, once at least one is there whole
// (or the time is over).
inline std::vector<LoggedEvent> LoggedScheduledRestarts(DWORD timeoutMs) {
  std::vector<LoggedEvent> found;
  WaitFor(
      [&] {
        std::vector<LoggedEvent> all = ReadLoggedEvents();
        found.clear();
        std::copy_if(all.begin(), all.end(), std::back_inserter(found),
                     [](const LoggedEvent& e) { return e.id == zn::EventId::ScheduledRestart && e.complete; });
        return !found.empty();
      },
      timeoutMs);
  return found;
}

}  // namespace wt

#include "app/ServerWatches_win.h"

#include <windows.h>

#include "framework/Application.h"
#include "service/FileProtection.h"

namespace zn {

namespace {

// The time the operator's schedule speaks of: the system's local time, which
// follows the time zone and daylight saving.
LocalTime LocalNow() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute};
}

uint64_t TickClock() { return static_cast<uint64_t>(GetTickCount64()); }

}  // namespace

ServerWatches::ServerWatches()
    : ReplyWatch(QueryChannel, TickClock),
      Restarts(LocalNow, TickClock),
      BoxWatch(ServerWindows, TickClock),
      FilesCheck(FileAccess, TickClock, AnsiLeadByte, CompanionPath(ExePath())),
      Updates(UpdateJobs, ReplyWatch, TickClock, UpdateSettingsOf, &ClientGate) {
  Restarts.AskThrough(ReplyWatch);
}

void ServerWatches::AddTo(TGuardian& guardian) {
  guardian.AddWatch(ReplyWatch);
  guardian.AddWatch(Restarts);
  guardian.AddWatch(BoxWatch);
  guardian.AddWatch(FilesCheck);
  guardian.AddWatch(Placement);
  guardian.AddWatch(Updates);
}

}  // namespace zn

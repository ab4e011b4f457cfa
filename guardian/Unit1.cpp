#include "guardian/Unit1.h"

#include "guardian/EventLogWin.h"
#include "guardian/WinProcessApi.h"
#include "settings/WinProfile.h"
#include "window/Main.h"

namespace zn {

TZNTP* ZNTP = nullptr;

namespace {

// The time the operator's schedule speaks of: the system's local time, which
// follows the time zone and daylight saving.
LocalTime LocalNow() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute};
}

}  // namespace

TZNTP::TZNTP()
    : TService(kServiceName, kServiceDisplayName),
      TGuardian(WinProcessApi::Instance()),
      Timer1(std::make_unique<TTimer>(1000, [this] { Timer1Timer(); })),
      SettingsFile(WinProfile::Instance(), fMain->ExeFolder + kSettingsFileName),
      ReplyWatch(QueryChannel, [] { return static_cast<uint64_t>(GetTickCount64()); }),
      Restarts(LocalNow, [] { return static_cast<uint64_t>(GetTickCount64()); }) {
  WatchReplies(&ReplyWatch);
  ScheduleRestarts(&Restarts);
}

void TZNTP::ServiceExecute() {
  SetRecord(&GuardianEvents());
  Execute();
}

void TZNTP::Timer1Timer() { Tick(); }

void TZNTP::ReadSettings() { ReadFrom(SettingsFile, fMain->Settings); }

void TZNTP::RemoveOwnService() { fMain->BBUninstallClick(nullptr); }

}  // namespace zn

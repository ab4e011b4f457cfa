#include "guardian/Unit1.h"

#include "guardian/EventLog_win.h"
#include "guardian/ProcessApi_win.h"
#include "guardian/SettingsFileRecord.h"
#include "settings/Profile_win.h"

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

TZNTP::TZNTP(const std::string& settingsFile, const sServerCFG& defaults, std::function<void()> removeOwnService)
    : TService(kServiceName, kServiceDisplayName),
      TGuardian(WinProcessApi::Instance()),
      Timer1(std::make_unique<TTimer>(1000, [this] { Timer1Timer(); })),
      SettingsFile(WinProfile::Instance(), settingsFile),
      ReplyWatch(QueryChannel, [] { return static_cast<uint64_t>(GetTickCount64()); }),
      Restarts(LocalNow, [] { return static_cast<uint64_t>(GetTickCount64()); }),
      defaults_(defaults),
      removeOwnService_(std::move(removeOwnService)) {
  WatchReplies(&ReplyWatch);
  ScheduleRestarts(&Restarts);
}

void TZNTP::ServiceExecute() {
  // Each instance writes under its own source, named as its service.
  SetRecord(&GuardianEvents(Name()));
  Execute();
}

void TZNTP::Timer1Timer() { Tick(); }

void TZNTP::ReadSettings() {
  if (settingsCheck_) NoteSettingsFile(*settingsCheck_, GuardianEvents(Name()));
  ReadFrom(SettingsFile, defaults_);
}

void TZNTP::RemoveOwnService() { removeOwnService_(); }

}  // namespace zn

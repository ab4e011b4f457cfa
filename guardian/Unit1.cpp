#include "guardian/Unit1.h"

#include "guardian/ProcessApi_win.h"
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

uint64_t TickClock() { return static_cast<uint64_t>(GetTickCount64()); }

}  // namespace

TZNTP::TZNTP(const std::string& settingsFile, const sServerCFG& defaults, std::function<void()> removeOwnService)
    : TService(kServiceName, kServiceDisplayName),
      TGuardian(static_cast<IGuardianHost&>(*this)),
      Timer1(std::make_unique<TTimer>(1000, [this] { Timer1Timer(); })),
      SettingsFile(WinProfile::Instance(), settingsFile),
      ReplyWatch(QueryChannel, TickClock),
      Restarts(LocalNow, TickClock),
      BoxWatch(ServerWindows, TickClock),
      FilesCheck(FileAccess, TickClock, AnsiLeadByte),
      removeOwnService_(std::move(removeOwnService)),
      fileChanges_(settingsFile),
      liveSettings_(SettingsFile, defaults, fileChanges_, TickClock) {
  // The watches, in the order they are asked: a hung server's end goes
  // before a scheduled one, and both before a held-up one's (a held-up
  // server found hung in the same tick is ended once, as hung).
  Restarts.AskThrough(ReplyWatch);
  AddWatch(ReplyWatch);
  AddWatch(Restarts);
  AddWatch(BoxWatch);
  LookBeforeLaunch(FilesCheck);
  AddWatch(settingsFileWatch_);
}

void TZNTP::ServiceExecute() {
  Execute();
  StopWatching();
}

void TZNTP::Timer1Timer() { Tick(); }

IProcessApi& TZNTP::Processes() { return WinProcessApi::Instance(); }

}  // namespace zn

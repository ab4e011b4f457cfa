#include "guardian/Unit1.h"

#include "guardian/EventLogWin.h"
#include "guardian/WinProcessApi.h"
#include "settings/WinProfile.h"
#include "window/Main.h"

namespace zn {

TZNTP* ZNTP = nullptr;

TZNTP::TZNTP()
    : TService(kServiceName, kServiceDisplayName),
      TGuardian(WinProcessApi::Instance()),
      Timer1(std::make_unique<TTimer>(1000, [this] { Timer1Timer(); })),
      SettingsFile(WinProfile::Instance(), fMain->ExeFolder + kSettingsFileName),
      ReplyWatch(QueryChannel, [] { return static_cast<uint64_t>(GetTickCount64()); }) {
  WatchReplies(&ReplyWatch);
}

void TZNTP::ServiceExecute() {
  // Each instance writes under its own source, named as its service.
  SetRecord(&GuardianEvents(Name()));
  Execute();
}

void TZNTP::Timer1Timer() { Tick(); }

void TZNTP::ReadSettings() { ReadFrom(SettingsFile, fMain->Settings); }

void TZNTP::RemoveOwnService() { fMain->BBUninstallClick(nullptr); }

}  // namespace zn

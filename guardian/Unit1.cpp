#include "guardian/Unit1.h"

#include "guardian/WinProcessApi.h"
#include "settings/WinProfile.h"
#include "window/Main.h"

namespace zn {

TZNTP* ZNTP = nullptr;

TZNTP::TZNTP()
    : TService(kServiceName, kServiceDisplayName),
      TGuardian(WinProcessApi::Instance()),
      Timer1(std::make_unique<TTimer>(1000, [this] { Timer1Timer(); })),
      SettingsFile(WinProfile::Instance(), fMain->ExeFolder + kSettingsFileName) {}

void TZNTP::ServiceExecute() { Execute(); }

void TZNTP::Timer1Timer() { Tick(); }

void TZNTP::ReadSettings() {
  GuardianSettings s;
  GuardianRead(s, SettingsFile, fMain->Settings);
  ServerPath = s.ServerPath;
  ServerParams = s.ServerParams;
  StartServer = s.StartServer;
  AutoRetry = s.AutoRetry;
  RetryCount = s.RetryCount;
  HideWindow = s.HideWindow ? TRUE : FALSE;
}

void TZNTP::RemoveOwnService() { fMain->BBUninstallClick(nullptr); }

}  // namespace zn

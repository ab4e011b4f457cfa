#include "guardian/Unit1.h"

#include "settings/WinProfile.h"
#include "window/Main.h"

namespace zn {

TZNTP* ZNTP = nullptr;

TZNTP::TZNTP()
    : TService(kServiceName, kServiceDisplayName),
      Timer1(std::make_unique<TTimer>(1000, [this] { Timer1Timer(); })),
      SettingsFile(WinProfile::Instance(), fMain->ExeFolder + kSettingsFileName) {}

void TZNTP::ServiceExecute() {
  while (!Terminated()) ProcessRequests(true);
}

void TZNTP::Timer1Timer() {}

}  // namespace zn

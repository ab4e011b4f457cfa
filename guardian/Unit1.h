#pragma once
#include <memory>
#include <string>

#include "app/ServiceApp.h"
#include "guardian/ServiceIdentity.h"
#include "settings/IniFile.h"
#include "settings/ServerCFG.h"

namespace zn {

// The guardian service object. In service mode its body launches and
// watches the game server; in every mode its creation event performs the
// mode dispatch.
class TZNTP final : public TService {
 public:
  TZNTP();
  // The creation event, run by the constructor's caller once construction
  // has completed: the mode dispatch.
  void ServiceCreate();

  void ServiceExecute() override;
  void Timer1Timer();

  // Fields, designer order.
  std::unique_ptr<TTimer> Timer1;
  TIniFile SettingsFile;
  std::string ServerPath;
  std::string ServerParams;
  bool StartServer = false;
  bool AutoRetry = false;
  int32_t RetryCounter = 0;
  int32_t RetryCount = 0;
  BOOL HideWindow = FALSE;
};

extern TZNTP* ZNTP;

}  // namespace zn

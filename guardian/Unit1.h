#pragma once
#include <functional>
#include <memory>
#include <string>

#include "framework/ServiceApp_win.h"
#include "guardian/Guardian.h"
#include "guardian/GuardianHost.h"
#include "guardian/ServerClaim_win.h"
#include "guardian/ServiceIdentity.h"
#include "guardian/SettingsFileWatch.h"
#include "settings/FileChanges_win.h"
#include "settings/IniFile.h"
#include "settings/ServerCFG.h"
#include "settings/SettingsEncoding.h"
#include "settings/SettingsReread.h"

namespace zn {

// The guardian service object. In service mode its body launches and
// watches the game server. The rules are TGuardian's; this class is their
// host on the platform: the service framework, the watch timer, the
// settings file and the processes. What it needs of the rest of the program
// comes in through its constructor: the settings file's path, the record
// whose fields are the read's defaults, and the silent remove action.
class TZNTP final : public TService, private IGuardianHost, public TGuardian {
 public:
  TZNTP(const std::string& settingsFile, const sServerCFG& defaults, std::function<void()> removeOwnService);

  void ServiceExecute() override;
  void Timer1Timer();

  // The check that converts a settings file saved as UTF-8 before each
  // read, and whose findings the sinks are told; the one start-up made.
  void WatchSettingsFile(SettingsFileCheck& check) { settingsFileWatch_.Follow(check); }
  // The settings file's own watch, asked after the server's watches.
  IWatch& SettingsFileWatcher() { return settingsFileWatch_; }

  std::unique_ptr<TTimer> Timer1;
  TIniFile SettingsFile;

 private:
  // The host.
  IProcessApi& Processes() override;
  // The file's encoding is looked at only when a read is due, which any
  // change to the file makes it: one look at the file's stamp a tick.
  const sServerCFG& Settings() override {
    return liveSettings_.Get([this] { settingsFileWatch_.BeforeRead(); });
  }
  bool StopRequested() override { return Terminated(); }
  bool ShuttingDown() override { return TService::ShuttingDown(); }
  void AwaitEndForShutdown(void* process, uint32_t ms) override;
  void MarkStopped() override { Terminate(); }
  bool UnlessStopping(const std::function<void()>& action) override { return TService::UnlessStopping(action); }
  bool ClaimServer(const std::string& programPath) override { return claim_.Claim(programPath); }
  uint32_t SettingsReadError() override { return liveSettings_.ReadError(); }
  bool ServiceThreadAlive() override { return ServiceThreadExists(); }
  void ServeRequests() override { ProcessRequests(true); }
  void SetWatchTimer(bool enabled) override { Timer1->SetEnabled(enabled); }
  void RemoveOwnService() override { removeOwnService_(); }
  void StopProgress(uint32_t ms) override { ReportStopProgress(ms); }

  // The server's end brings the tick forward.
  HANDLE MainObject() override { return static_cast<HANDLE>(ServerEndToAwait()); }
  void MainObjectSignalled() override { ServerEnded(); }

  std::function<void()> removeOwnService_;
  WinFileChanges fileChanges_;
  LiveSettings liveSettings_;
  SettingsFileWatch settingsFileWatch_;
  WinServerClaim claim_;
};

extern TZNTP* ZNTP;

}  // namespace zn

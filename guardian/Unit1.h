#pragma once
#include <functional>
#include <memory>
#include <string>

#include "framework/ServiceApp_win.h"
#include "guardian/Guardian.h"
#include "guardian/ServiceIdentity.h"
#include "guardian/UdpQuery_win.h"
#include "settings/IniFile.h"
#include "settings/ServerCFG.h"
#include "settings/SettingsEncoding.h"

namespace zn {

// The guardian service object. In service mode its body launches and
// watches the game server. The fields and rules of the guardian proper are
// TGuardian's (ServerPath ... HideWindow, LaunchServer); this class puts them
// on the platform: the service framework, the watch timer and the settings
// file. What it needs of the rest of the program comes in through its
// constructor: the settings file's path, the record whose fields are the
// read's defaults, and the silent remove action.
class TZNTP final : public TService, public TGuardian {
 public:
  TZNTP(const std::string& settingsFile, const sServerCFG& defaults, std::function<void()> removeOwnService);

  void ServiceExecute() override;
  void Timer1Timer();

  // The check that converts a settings file saved as UTF-8 before each
  // read, and whose findings the record gets; the one start-up made.
  void WatchSettingsFile(SettingsFileCheck& check) { settingsCheck_ = &check; }

  std::unique_ptr<TTimer> Timer1;
  TIniFile SettingsFile;
  // The hung-server watch. The socket is made by the first query, so with
  // the feature off there is none.
  UdpQueryChannel QueryChannel;
  HangCheck ReplyWatch;
  // The daily restarts; they ask through ReplyWatch, so the socket is made
  // only once a restart is pending, when the hang check is off.
  ScheduledRestart Restarts;

 private:
  void ReadSettings() override;
  void RemoveOwnService() override;
  bool ServiceThreadAlive() override { return ServiceThreadExists(); }
  void MarkTerminated() override { Terminate(); }
  bool TerminationMarked() override { return Terminated(); }
  void ServeRequests() override { ProcessRequests(true); }
  void SetWatchTimer(bool enabled) override { Timer1->SetEnabled(enabled); }
  // The server's end brings the tick forward.
  HANDLE MainObject() override { return static_cast<HANDLE>(ServerEndToAwait()); }
  void MainObjectSignalled() override { ServerEnded(); }

  const sServerCFG& defaults_;
  SettingsFileCheck* settingsCheck_ = nullptr;
  std::function<void()> removeOwnService_;
};

extern TZNTP* ZNTP;

}  // namespace zn

#include "service/Registration.h"

#include <windows.h>

#include "app/Application.h"
#include "guardian/ServerProgram.h"
#include "service/RecordSetup.h"
#include "service/ServiceActions.h"
#include "service/WinRecordSetup.h"
#include "service/WinServiceManager.h"
#include "window/Main.h"

namespace zn {
namespace {

// The window as the actions see it. Outside interactive mode the window is
// never shown, but its fields hold what the start-up fill put there.
class WindowHost final : public IRegistrationHost {
 public:
  explicit WindowHost(TfMain& window) : window_(window) {}

  void Apply() override { window_.bSaveClick(); }
  std::string ServerFolderText() override { return TfMain::Text(window_.CSSPath); }
  std::string ProgramPath() override { return ExePath(); }
  bool FileExists(const std::string& path) override { return FileExistsOnDisk(path); }
  void ShowMessage(const std::string& text) override { zn::ShowMessage(text); }
  void WaitAndPump(uint32_t ms) override {
    Sleep(ms);
    ProcessMessages();
  }
  void SetServiceButtons(bool installed) override { window_.SetServiceButtons(installed); }

 private:
  TfMain& window_;
};

}  // namespace

bool GuardianInstalled() {
  WinServiceManager scm(ScmHandle);
  return ServiceInstalled(scm);
}

// A button passes itself as the sender; the command line and the launcher
// pass none and get a silent run.
void TfMain::BBInstallClick(const void* sender) {
  WinServiceManager manager(ScmHandle);
  // The restart record's event source and failure actions come with the service.
  WinRecordSetup record;
  RecordSetupServiceManager scm(manager, record, ExePath());
  WindowHost host(*this);
  InstallAction(scm, host, sender != nullptr);
}

void TfMain::BBUninstallClick(const void* sender) {
  WinServiceManager manager(ScmHandle);
  // The event source goes with the service.
  WinRecordSetup record;
  RecordSetupServiceManager scm(manager, record, ExePath());
  WindowHost host(*this);
  RemoveAction(scm, host, sender != nullptr);
}

}  // namespace zn

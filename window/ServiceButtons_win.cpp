// The two service buttons: the registration's actions with the window as
// their host.
#include <windows.h>

#include "framework/Application.h"
#include "framework/Paths_win.h"
#include "record/EventLog_win.h"
#include "service/Registration_win.h"
#include "settings/Profile_win.h"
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
  std::string ServerParamsText() override { return TfMain::Text(window_.CSSParam); }
  std::string ProgramPath() override { return ExePath(); }
  bool FileExists(const std::string& path) override { return FileExistsOnDisk(path); }
  bool SamePath(const std::string& a, const std::string& b) override { return SamePathOnDisk(a, b); }
  LeadByteRule LeadBytes() override { return AnsiLeadByte; }
  IProfile& Profile() override { return WinProfile::Instance(); }
  void Record(const std::string& source, const EventEntry& entry) override { WinEventSink(source).Write(entry); }
  void ShowMessage(const std::string& text) override { zn::ShowMessage(text); }
  std::string ErrorWords(uint32_t code) override { return SystemErrorText(code); }
  void WaitAndPump(uint32_t ms) override {
    Sleep(ms);
    ProcessMessages();
  }
  void SetServiceButtons(bool installed) override {
    window_.SetServiceButtons(installed);
    // An install may have given the copy its number, a removal taken it.
    window_.ShowInstance(InstalledGuardian(window_.ScmHandle.get()).number);
  }

 private:
  TfMain& window_;
};

}  // namespace

// A button passes itself as the sender; the command line and the guardian
// pass none and get a silent run.
void TfMain::BBInstallClick(const void* sender) {
  WindowHost host(*this);
  InstallGuardian(ScmHandle.get(), host, sender != nullptr, ScmOpenError);
}

void TfMain::BBUninstallClick(const void* sender) {
  WindowHost host(*this);
  RemoveGuardian(ScmHandle.get(), host, sender != nullptr, ScmOpenError);
}

}  // namespace zn

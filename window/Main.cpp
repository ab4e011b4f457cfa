#include "window/Main.h"

#include "app/Application.h"
#include "settings/WinProfile.h"

namespace zn {

TfMain* fMain = nullptr;
SC_HANDLE ScmHandle = nullptr;

namespace {
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
}  // namespace

TfMain::TfMain()
    : ExeFolder(FolderOf(ExePath())), SettingsFile(WinProfile::Instance(), ExeFolder + kSettingsFileName) {
  ScmHandle = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  LoadSettings(Settings, SettingsFile, ExeFolder);
}

void TfMain::FormShow() {}
void TfMain::bSaveClick() {}
void TfMain::SelectPathClick() {}
void TfMain::AutoRetrayClick() {}
void TfMain::BBHelpClick() {}
void TfMain::StaticText1Click() {}
int TfMain::ShowModal() { return 2; }
bool TfMain::Showing() const { return false; }
void TfMain::SetServiceButtons(bool) {}
std::string TfMain::Text(HWND) { return {}; }
void TfMain::SetText(HWND, const std::string&) {}
bool TfMain::Checked(HWND) { return false; }
void TfMain::SetChecked(HWND, bool) {}

}  // namespace zn

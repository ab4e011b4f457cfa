#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "framework/Handle_win.h"
#include "settings/IniFile.h"
#include "settings/ServerCFG.h"
#include "settings/SettingsEncoding.h"
#include "window/Layout.h"

namespace zn {

// The configuration window. Its object exists in every mode and holds the
// state every mode uses: the settings record, the window's settings-file
// object, the program's own folder and the service manager handle.
class TfMain {
 public:
  // Builds the window hidden, fills the help list, opens the service
  // control manager and loads the settings.
  TfMain();
  TfMain(const TfMain&) = delete;
  TfMain& operator=(const TfMain&) = delete;

  // The window and its controls, by their designer names.
  HWND Handle = nullptr;
  HWND GroupBox2 = nullptr, StartServer = nullptr, Label1 = nullptr, CSSPath = nullptr, Label2 = nullptr,
       CSSParam = nullptr, SelectPath = nullptr, GroupBox1 = nullptr, AutoRetray = nullptr,
       RetrayCount = nullptr, BBInstall = nullptr, BBUninstall = nullptr, HideServerWindow = nullptr,
       bSave = nullptr, BBHelp = nullptr, StaticText1 = nullptr;

  std::string ExeFolder;
  TIniFile SettingsFile;
  sServerCFG Settings;
  // What the window last found in the file or wrote to it: Apply's measure
  // of a hand edit. Unlike the record, a refused write leaves it.
  sServerCFG SettingsSeen;
  // The settings file's check start-up made; none: the file is never
  // looked at before a write.
  SettingsFileCheck* SettingsCheck = nullptr;
  // The local service control manager, all manager rights; null when the
  // open failed.
  ServiceHandle ScmHandle;
  // Why ScmHandle is null (an operator without the rights gets none), so a
  // failed install or removal can say so.
  DWORD ScmOpenError = 0;

  // Fill: the show event, also run once at start-up in every mode.
  void FormShow();
  // Apply ("应用(&A)"). Throws EIniFileException when a write is refused,
  // ESettingsLeftAsUtf8 before any write while the file is UTF-8 that GBK
  // cannot hold.
  void bSaveClick();
  // The service actions; a null sender means a silent run.
  void BBInstallClick(const void* sender);
  void BBUninstallClick(const void* sender);
  void SelectPathClick();
  void AutoRetrayClick();
  void BBHelpClick();
  void StaticText1Click();

  // Modal show; returns when the operator closes the window. A notice set
  // before is shown in a message box over the window once it is on screen.
  int ShowModal();
  std::string Notice;
  bool Showing() const;

  // Sets the two service buttons by the installed test: installed means
  // "开始(&I)" disabled and "停止(&U)" enabled, otherwise the reverse.
  void SetServiceButtons(bool installed);
  // The caption for the copy's instance number (0: not installed).
  void ShowInstance(int instance);

  // Control helpers shared by the actions.
  static std::string Text(HWND control);
  static void SetText(HWND control, const std::string& text);
  static bool Checked(HWND control);
  // A change of AutoRetray made here runs AutoRetrayClick, as a click does.
  void SetChecked(HWND control, bool checked);

  // The application's window: a zero-sized owner of the form. While the form
  // shows, its taskbar entry carries the application title and the icon.
  HWND AppHandle = nullptr;

 private:
  static LRESULT CALLBACK FormProcEntry(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void BuildWindow();
  // The font and the glyphs at dpi; the controls still show the old ones
  // until PlaceControls hands them the new.
  void MakeScaledResources(int dpi);
  // Every control at its designed place, size and font scaled to dpi_, and
  // the form's client area with them.
  void PlaceControls();
  // The form's client area at its designed size scaled to dpi_; the form
  // keeps its top-left corner.
  void FitClient();
  void Click(ControlId id);
  void Centre();
  // Around a modal window of the platform (the folder picker): every other
  // window of the program is disabled while it is open. Enabling them again
  // also gives the form back the activation the closed window took along.
  void DisableTaskWindows();
  void EnableTaskWindows();

  // Shown by every window of the form and by the window classes, so they
  // must outlive all of them: the form lives as long as the process.
  Font font_;
  Icon icon_;
  Icon glyphs_[4];  // by Glyph
  // The DPI the window is laid out for: its monitor's, else the system's.
  int dpi_ = 96;
  std::vector<HWND> disabledWindows_;
  int modalResult_ = 0;
  bool placed_ = false;
};

extern TfMain* fMain;

}  // namespace zn

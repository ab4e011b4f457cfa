#include "app/Dispatch.h"

#include <windows.h>

#include "service/Registration_win.h"
#include "settings/ServerCFG.h"
#include "window/ConsoleViewer_win.h"
#include "window/Main.h"

namespace zn {

std::string SystemUpper(std::string text) {
  if (!text.empty()) CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// Our framework only runs in service mode, so no argument ever needs hiding
// from it.
Mode ServiceCreate(TfMain& window) {
  window.FormShow();
  const Mode mode = ChooseMode(ParamsOf(GetCommandLineA()), SystemUpper);
  switch (mode) {
    case Mode::Service:
      break;
    case Mode::Install:
      window.BBInstallClick(nullptr);
      break;
    case Mode::Uninstall:
      window.BBUninstallClick(nullptr);
      break;
    case Mode::Interactive:
      window.ShowModal();
      break;
    case Mode::Console: {
      // The copy's own instance, found as every other mode finds it. A user
      // who is no administrator gets no full-rights manager handle, but may
      // still read the registrations, and is then told the pipe refused him.
      ServiceHandle readOnly;
      SC_HANDLE scm = window.ScmHandle.get();
      if (!scm) {
        readOnly.reset(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE));
        scm = readOnly.get();
      }
      FamilyMember instance = InstalledGuardian(scm);
      ShowConsoleViewer(instance.number, instance.name, [&window] {
        sServerCFG read;
        GuardianRead(read, window.SettingsFile, window.Settings);
        return read.Console;
      });
      break;
    }
  }
  return mode;
}

}  // namespace zn

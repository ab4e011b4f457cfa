#include "app/Dispatch.h"

#include <windows.h>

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
    case Mode::Status:  // reported before any window exists; never comes here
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
  }
  return mode;
}

}  // namespace zn

#include "app/Dispatch.h"

#include <windows.h>

#include "guardian/Unit1.h"
#include "window/Main.h"

namespace zn {
namespace {
Mode g_mode = Mode::Interactive;
}

Mode DispatchedMode() { return g_mode; }

std::string SystemUpper(std::string text) {
  if (!text.empty()) CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// The mode dispatch. The fill comes first in every mode, so the silent
// actions see the loaded settings in the window's fields. Our framework only
// runs in service mode, so no argument ever needs hiding from it.
void TZNTP::ServiceCreate() {
  fMain->FormShow();
  g_mode = ChooseMode(ParamsOf(GetCommandLineA()), SystemUpper);
  switch (g_mode) {
    case Mode::Service:
      return;
    case Mode::Install:
      fMain->BBInstallClick(nullptr);
      return;
    case Mode::Uninstall:
      fMain->BBUninstallClick(nullptr);
      return;
    case Mode::Interactive:
      fMain->ShowModal();
      return;
  }
}

}  // namespace zn

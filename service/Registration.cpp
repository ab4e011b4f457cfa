/*
 * Answers whether the service opens with all access rights, so a refused open counts as not
 * installed too.
 */
#include "service/Registration.h"

#include <windows.h>

#include "guardian/Unit1.h"
#include "window/Main.h"

namespace zn {

bool GuardianInstalled() {
  SC_HANDLE service = OpenServiceA(ScmHandle, kServiceName, SERVICE_ALL_ACCESS);
  if (!service) return false;
  CloseServiceHandle(service);
  return true;
}

void TfMain::BBInstallClick(const void*) {}
void TfMain::BBUninstallClick(const void*) {}

}  // namespace zn

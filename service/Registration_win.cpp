#include "service/Registration_win.h"

#include "framework/Application.h"
#include "service/RecordSetup.h"
#include "service/RecordSetup_win.h"
#include "service/ServiceManager_win.h"

namespace zn {
namespace {

using Action = void (*)(IServiceManager&, IRegistrationHost&, bool);

void WithRecord(Action action, SC_HANDLE handle, IRegistrationHost& host, bool byOperator) {
  WinServiceManager manager(handle);
  WinRecordSetup record;
  RecordSetupServiceManager scm(manager, record, ExePath());
  action(scm, host, byOperator);
}

}  // namespace

bool GuardianInstalled(SC_HANDLE handle) {
  WinServiceManager scm(handle);
  return ServiceInstalled(scm);
}

void InstallGuardian(SC_HANDLE scm, IRegistrationHost& host, bool byOperator) {
  WithRecord(InstallAction, scm, host, byOperator);
}

void RemoveGuardian(SC_HANDLE scm, IRegistrationHost& host, bool byOperator) {
  WithRecord(RemoveAction, scm, host, byOperator);
}

}  // namespace zn

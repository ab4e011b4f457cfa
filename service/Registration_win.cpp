/*
 * Serves install, remove and lookup calls by wrapping the caller's service control manager handle
 * in a new WinServiceManager each time, and leaves that handle open. Lookups tell this copy from
 * other instances by its program path.
 */
#include "service/Registration_win.h"

#include "framework/Application.h"
#include "framework/Paths_win.h"
#include "service/RecordSetup.h"
#include "service/RecordSetup_win.h"
#include "service/ServiceManager_win.h"

namespace zn {
namespace {

using Action = void (*)(IServiceManager&, IRegistrationHost&, bool);

void WithRecord(Action action, SC_HANDLE handle, IRegistrationHost& host, bool byOperator) {
  WinServiceManager manager(handle);
  WinRecordSetup record;
  // Declared last, so the manager and record it is built over outlive it.
  RecordSetupServiceManager scm(manager, record, ExePath());
  action(scm, host, byOperator);
}

}  // namespace

FamilyMember InstalledGuardian(SC_HANDLE handle) {
  WinServiceManager scm(handle);
  return InstalledInstance(scm, ExePath(), SamePathOnDisk);
}

std::string GuardianServiceName(SC_HANDLE handle) {
  WinServiceManager scm(handle);
  // Unlike InstalledGuardian, no open is tried, so a registration that refuses all rights still
  // gives its name.
  FamilyMember own = OwnInstance(Family(scm), ExePath(), SamePathOnDisk);
  return own ? own.name : InstanceName(kFirstInstance);
}

void InstallGuardian(SC_HANDLE scm, IRegistrationHost& host, bool byOperator) {
  WithRecord(InstallAction, scm, host, byOperator);
}

void RemoveGuardian(SC_HANDLE scm, IRegistrationHost& host, bool byOperator) {
  WithRecord(RemoveAction, scm, host, byOperator);
}

}  // namespace zn

/*
 * Runs the install, remove and lookup rules against the real service manager, for the program file
 * at ExePath(). Each call builds its own manager object over the caller's handle, so nothing is
 * kept between calls. Lookups use that object directly; install and remove go through WithRecord,
 * which wraps it with the record's setup.
 */
#include "service/Registration_win.h"

#include "framework/Application.h"
#include "framework/Paths_win.h"
#include "service/FileProtection_win.h"
#include "service/RecordSetup.h"
#include "service/RecordSetup_win.h"
#include "service/ServiceManager_win.h"
#include "settings/SettingsKeys.h"

namespace zn {
namespace {

using Action = void (*)(IServiceManager&, IRegistrationHost&, bool);

// scm holds references to manager and record, so both are declared before it and outlive it.
void WithRecord(Action action, SC_HANDLE handle, IRegistrationHost& host, bool byOperator, DWORD openError) {
  WinServiceManager manager(handle, openError);
  WinRecordSetup record;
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
  FamilyMember own = OwnInstance(Family(scm), ExePath(), SamePathOnDisk);
  return own ? own.name : InstanceName(kFirstInstance);
}

void InstallGuardian(SC_HANDLE scm, IRegistrationHost& host, bool byOperator, DWORD openError) {
  WithRecord(
      [](IServiceManager& manager, IRegistrationHost& actionHost, bool operatorRun) {
        // Created inside the lambda because one with captures could not convert to Action, a plain
        // function pointer.
        WinFileSecurity files;
        InstallProtectingFiles(manager, actionHost, files, operatorRun, ProgramFolder() + kSettingsFileName);
      },
      scm, host, byOperator, openError);
}

void RemoveGuardian(SC_HANDLE scm, IRegistrationHost& host, bool byOperator, DWORD openError) {
  WithRecord(RemoveAction, scm, host, byOperator, openError);
}

}  // namespace zn

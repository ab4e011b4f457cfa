#include "service/ServiceActions.h"

#include "framework/CommandLine.h"
#include "guardian/ServerProgram.h"
#include "guardian/ServiceIdentity.h"

namespace zn {

ServiceRecord GuardianServiceRecord(const std::string& programPath) {
  ServiceRecord r;
  r.name = kServiceName;
  r.displayName = kServiceDisplayName;
  r.desiredAccess = kServiceAllAccess;
  r.serviceType = kServiceTypeInteractive;
  r.startType = kServiceAutoStart;
  r.errorControl = kServiceErrorNormal;
  r.commandLine.reserve(programPath.size() + sizeof kServiceSwitch + 3);
  r.commandLine += '"';
  r.commandLine += programPath;
  r.commandLine += "\" ";
  r.commandLine += kServiceSwitch;
  return r;
}

bool ServiceInstalled(IServiceManager& scm) {
  ServiceRef service = scm.Open(kServiceName, kServiceAllAccess);
  if (!service) return false;
  scm.Close(service);
  return true;
}

void InstallAction(IServiceManager& scm, IRegistrationHost& host, bool byOperator) {
  // First, so the operator's settings are kept even when the install is refused.
  host.Apply();

  if (byOperator && !ServerPresent(host.ServerFolderText(),
                                   [&](const std::string& path) { return host.FileExists(path); })) {
    host.ShowMessage(kMsgServerPathInvalid);
    return;
  }

  ServiceRef service = scm.Create(GuardianServiceRecord(host.ProgramPath()));
  if (service) {
    bool started = scm.Start(service);
    if (byOperator) host.ShowMessage(started ? kMsgInstalledAndStarted : kMsgStartFailed);
    scm.Close(service);
  } else if (byOperator) {
    // Also what an existing registration gives: it is left as it is, not started.
    host.ShowMessage(kMsgInstallFailed);
  }

  host.SetServiceButtons(ServiceInstalled(scm));
}

void RemoveAction(IServiceManager& scm, IRegistrationHost& host, bool byOperator) {
  // A failed open does not end the action: the stop and the deletion then
  // fail on the absent handle, and the operator hears about each.
  ServiceRef service = scm.Open(kServiceName, kServiceAllAccess);
  if (!service && byOperator) host.ShowMessage(kMsgOpenFailed);

  host.WaitAndPump(kRemoveWaitMs);

  if (!scm.Stop(service) && byOperator) host.ShowMessage(kMsgStopFailed);

  // Gives the stopping guardian time to end before it is deleted.
  host.WaitAndPump(kRemoveWaitMs);

  bool deleted = scm.Delete(service);
  if (byOperator) host.ShowMessage(deleted ? kMsgRemoved : kMsgRemoveFailed);

  scm.Close(service);

  // The same rule as after an install. A service that is only marked for
  // deletion still opens and counts as installed: a new registration would
  // fail until it is gone.
  host.SetServiceButtons(ServiceInstalled(scm));
}

}  // namespace zn

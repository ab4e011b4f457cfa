#include "service/ServiceActions.h"

#include <vector>

#include "framework/CommandLine.h"
#include "guardian/LaunchFailure.h"
#include "guardian/ServerProgram.h"
#include "guardian/ServiceIdentity.h"
#include "record/EventRecord.h"

namespace zn {
namespace {

SamePathFn SamePathOf(IRegistrationHost& host) {
  return [&host](const std::string& a, const std::string& b) { return host.SamePath(a, b); };
}

FileExistsFn FileExistsOf(IRegistrationHost& host) {
  return [&host](const std::string& path) { return host.FileExists(path); };
}

bool Installed(IServiceManager& scm, IRegistrationHost& host) {
  return static_cast<bool>(InstalledInstance(scm, host.ProgramPath(), SamePathOf(host)));
}

constexpr uint32_t kServiceNotActive = 1062;  // ERROR_SERVICE_NOT_ACTIVE

// A failed step on a service that was there to ask: the operator sees its
// message with the platform's reason, and the record gets it either way, so
// a silent run that failed leaves a reason behind. A stop refused because
// the guardian had already stopped is shown, but is no failure to record.
void Failed(IServiceManager& scm, IRegistrationHost& host, bool byOperator, const std::string& source,
            const char* message) {
  const uint32_t code = scm.LastError();
  const std::string words = code ? host.ErrorWords(code) : std::string();
  if (code != kServiceNotActive)
    host.Record(source, ServiceStepFailedEntry(message, code ? ErrorText(code, words) : std::string(),
                                               host.ProgramPath()));
  if (byOperator) host.ShowMessage(FailureMessage(message, code, words));
}

// A stale registration's program is gone, so it can hardly be running; if it
// still is, it is stopped first, or its deletion would wait for it.
void RemoveStale(IServiceManager& scm, IRegistrationHost& host, const std::string& name) {
  ServiceRef stale = scm.Open(name, kServiceAllAccess);
  if (scm.Stop(stale)) host.WaitAndPump(kRemoveWaitMs);
  scm.Delete(stale);
  scm.Close(stale);
}

// The manager refuses a start now and then when the system could not create
// the guardian's process on a loaded machine: that refusal of the system's
// own is tried again, so a silent install does not leave a guardian that
// never runs; any other is the answer.
bool StartGuardian(IServiceManager& scm, IRegistrationHost& host, ServiceRef service) {
  for (int attempt = 1;; ++attempt) {
    if (scm.Start(service)) return true;
    if (!LaunchFailureOfTheSystem(scm.LastError()) || attempt == kStartTries) return false;
    host.WaitAndPump(kStartAgainMs);
  }
}

}  // namespace

std::string FailureMessage(const char* message, uint32_t code, const std::string& words) {
  std::string text = message;
  if (code) text += "\r\n原因：错误 " + ErrorText(code, words);
  return text;
}

ServiceRecord GuardianServiceRecord(const std::string& programPath, int instance, const std::string& serverFolder) {
  ServiceRecord r;
  r.name = InstanceName(instance);
  r.displayName = InstanceDisplayName(instance);
  r.desiredAccess = kServiceAllAccess;
  r.serviceType = kServiceTypeInteractive;
  r.startType = kServiceAutoStart;
  r.errorControl = kServiceErrorNormal;
  r.commandLine.reserve(programPath.size() + sizeof kServiceSwitch + 3);
  r.commandLine += '"';
  r.commandLine += programPath;
  r.commandLine += "\" ";
  r.commandLine += kServiceSwitch;
  r.description = InstanceDescription(instance, serverFolder);
  return r;
}

FamilyMember InstalledInstance(IServiceManager& scm, const std::string& programPath, const SamePathFn& samePath) {
  FamilyMember own = OwnInstance(Family(scm), programPath, samePath);
  if (!own) return own;
  ServiceRef service = scm.Open(own.name, kServiceAllAccess);
  if (!service) return {};
  scm.Close(service);
  return own;
}

void InstallAction(IServiceManager& scm, IRegistrationHost& host, bool byOperator) {
  // First, so the operator's settings are kept even when the install is refused.
  host.Apply();

  if (byOperator && !ServerPresent(host.ServerFolderText(), FileExistsOf(host))) {
    host.ShowMessage(kMsgServerPathInvalid);
    return;
  }

  const std::string program = host.ProgramPath();
  const std::vector<FamilyMember> family = Family(scm);
  const InstallPlan plan = PlanInstall(family, program, SamePathOf(host), FileExistsOf(host));
  // A copy whose own registration exists goes on to the creation, which fails
  // as it always did; only a new registration can clash.
  if (plan.kind != InstallPlan::Own) {
    GuardedServer ours = GuardedServerOf(host.ServerFolderText(), host.ServerParamsText());
    ours.statusPort = StatusPortOf(program, host.Profile(), host.LeadBytes());
    InstallRefusal refusal =
        FindClash(family, program, ours, host.Profile(), SamePathOf(host), FileExistsOf(host), host.LeadBytes());
    if (!refusal && plan.kind == InstallPlan::Full) refusal.kind = InstallRefusal::Full;
    if (refusal) {
      if (byOperator)
        host.ShowMessage(RefusalMessage(refusal));
      else
        host.Record(RefusalSource(refusal), RefusalEntry(refusal, program));
      return;
    }
  }
  if (plan.kind == InstallPlan::Stale) RemoveStale(scm, host, plan.name);

  const ServiceRecord record = GuardianServiceRecord(program, plan.number, host.ServerFolderText());
  ServiceRef service = scm.Create(record);
  if (service) {
    if (StartGuardian(scm, host, service)) {
      if (byOperator) host.ShowMessage(kMsgInstalledAndStarted);
    } else {
      Failed(scm, host, byOperator, record.name, kMsgStartFailed);
    }
    scm.Close(service);
  } else {
    // Also what an existing registration gives: it is left as it is, not started.
    Failed(scm, host, byOperator, record.name, kMsgInstallFailed);
  }

  host.SetServiceButtons(Installed(scm, host));
}

void RemoveAction(IServiceManager& scm, IRegistrationHost& host, bool byOperator) {
  // Only the copy's own instance: another instance's name is never opened.
  // A failed open does not end the action: the stop and the deletion then
  // fail on the absent handle, and the operator hears about each.
  // Only the first failure of a missing service has a reason to give.
  FamilyMember own = OwnInstance(Family(scm), host.ProgramPath(), SamePathOf(host));
  const std::string source = own ? own.name : InstanceName(kFirstInstance);
  ServiceRef service = own ? scm.Open(own.name, kServiceAllAccess) : nullptr;
  if (!service && own) Failed(scm, host, byOperator, source, kMsgOpenFailed);
  else if (!service && byOperator) host.ShowMessage(kMsgOpenFailed);

  host.WaitAndPump(kRemoveWaitMs);

  const bool stopping = scm.Stop(service);
  if (!stopping) {
    if (service) Failed(scm, host, byOperator, source, kMsgStopFailed);
    else if (byOperator) host.ShowMessage(kMsgStopFailed);
  }

  // Gives the stopping guardian time to end before it is deleted.
  host.WaitAndPump(kRemoveWaitMs);
  for (uint32_t waited = 0; stopping && waited < kRemoveStopLimitMs && !scm.Stopped(service);
       waited += kRemoveStopStepMs)
    host.WaitAndPump(kRemoveStopStepMs);

  if (scm.Delete(service)) {
    if (byOperator) host.ShowMessage(kMsgRemoved);
  } else if (service) {
    Failed(scm, host, byOperator, source, kMsgRemoveFailed);
  } else if (byOperator) {
    host.ShowMessage(kMsgRemoveFailed);
  }

  scm.Close(service);

  // The same rule as after an install. A service that is only marked for
  // deletion still opens and counts as installed: a new registration would
  // fail until it is gone.
  host.SetServiceButtons(Installed(scm, host));
}

}  // namespace zn

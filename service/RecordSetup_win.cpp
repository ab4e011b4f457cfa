#include "service/WinRecordSetup.h"

#include "guardian/EventLogWin.h"

namespace zn {

bool WinRecordSetup::InstallSource(const std::string& messageFile) { return InstallEventSource(messageFile); }

bool WinRecordSetup::RemoveSource() { return RemoveEventSource(); }

bool WinRecordSetup::SetFailureActions(ServiceRef service, const FailurePolicy& policy) {
  return zn::SetFailureActions(reinterpret_cast<SC_HANDLE>(service), policy);
}

}  // namespace zn

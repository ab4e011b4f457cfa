#include "service/RecordSetup.h"

namespace zn {

ServiceRef RecordSetupServiceManager::Create(const ServiceRecord& record) {
  ServiceRef service = inner_.Create(record);
  if (service) {
    setup_.SetFailureActions(service, GuardianFailurePolicy());
    // The program holds the entries' texts: Event Viewer reads them from it.
    setup_.InstallSource(programPath_);
  }
  return service;
}

bool RecordSetupServiceManager::Delete(ServiceRef service) {
  bool deleted = inner_.Delete(service);
  if (deleted) setup_.RemoveSource();
  return deleted;
}

}  // namespace zn

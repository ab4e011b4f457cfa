/*
 * Forwards service calls to the inner manager and adds the record's setup to creation and
 * deletion. Open and Create store each handle's name, because Delete is given only the handle yet
 * must name the source to remove.
 */
#include "service/RecordSetup.h"

namespace zn {

ServiceRef RecordSetupServiceManager::Open(const std::string& name, uint32_t access) {
  ServiceRef service = inner_.Open(name, access);
  if (service) names_[service] = name;
  return service;
}

ServiceRef RecordSetupServiceManager::Create(const ServiceRecord& record) {
  ServiceRef service = inner_.Create(record);
  if (service) {
    names_[service] = record.name;
    setup_.SetFailureActions(service, GuardianFailurePolicy());
    // The program holds the entries' texts: Event Viewer reads them from it.
    setup_.InstallSource(record.name, programPath_);
  }
  return service;
}

bool RecordSetupServiceManager::Delete(ServiceRef service) {
  bool deleted = inner_.Delete(service);
  auto named = names_.find(service);
  if (deleted && named != names_.end()) setup_.RemoveSource(named->second);
  return deleted;
}

void RecordSetupServiceManager::Close(ServiceRef service) {
  // Delete must come before this, or the name is gone.
  names_.erase(service);
  inner_.Close(service);
}

}  // namespace zn

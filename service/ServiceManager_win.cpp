#include "service/ServiceManager_win.h"

#include "framework/Handle_win.h"

namespace zn {
namespace {

SC_HANDLE Sc(ServiceRef service) { return reinterpret_cast<SC_HANDLE>(service); }
ServiceRef Ref(SC_HANDLE handle) { return reinterpret_cast<ServiceRef>(handle); }

// Null handles are refused here, as the platform refuses them, rather than
// handed to the manager's remote calls.
bool Refuse() {
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

}  // namespace

ServiceRef WinServiceManager::Open(const std::string& name, uint32_t access) {
  if (!manager_) {
    Refuse();
    return nullptr;
  }
  return Ref(OpenServiceA(manager_, name.c_str(), access));
}

ServiceRef WinServiceManager::Create(const ServiceRecord& r) {
  if (!manager_) {
    Refuse();
    return nullptr;
  }
  return Ref(CreateServiceA(manager_, r.name.c_str(), r.displayName.c_str(), r.desiredAccess, r.serviceType,
                            r.startType, r.errorControl, r.commandLine.c_str(), nullptr, nullptr, nullptr,
                            nullptr, nullptr));
}

bool WinServiceManager::Start(ServiceRef service) {
  if (!service) return Refuse();
  return StartServiceA(Sc(service), 0, nullptr) != FALSE;
}

bool WinServiceManager::Stop(ServiceRef service) {
  if (!service) return Refuse();
  SERVICE_STATUS status{};
  return ControlService(Sc(service), SERVICE_CONTROL_STOP, &status) != FALSE;
}

bool WinServiceManager::Delete(ServiceRef service) {
  if (!service) return Refuse();
  return DeleteService(Sc(service)) != FALSE;
}

// Adopted by the owner type, which closes it and ignores null.
void WinServiceManager::Close(ServiceRef service) { ServiceHandle owned(Sc(service)); }

}  // namespace zn

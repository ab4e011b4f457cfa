#include "service/ServiceManager_win.h"

#include "framework/Handle_win.h"

namespace zn {
namespace {

SC_HANDLE Sc(ServiceRef service) { return reinterpret_cast<SC_HANDLE>(service); }
ServiceRef Ref(SC_HANDLE handle) { return reinterpret_cast<ServiceRef>(handle); }
// A null service after a refusal that has set the thread's code.
ServiceRef Ref(std::nullptr_t, bool) { return nullptr; }

// Null handles are refused here, as the platform refuses them, rather than
// handed to the manager's remote calls.
bool Refuse() {
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

}  // namespace

std::vector<std::string> WinServiceManager::ServiceNames() {
  std::vector<std::string> names;
  if (!manager_) {
    Refuse();
    return names;
  }
  // No resume handle: Wine does not support one (it would start over each
  // time), so a buffer too small is grown to what the manager asks for and
  // the whole list taken again. Drivers are never of the family.
  std::vector<BYTE> buffer(16 * 1024);
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD needed = 0, count = 0;
    if (EnumServicesStatusExA(manager_, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL, buffer.data(),
                              static_cast<DWORD>(buffer.size()), &needed, &count, nullptr, nullptr)) {
      const auto* entries = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSA*>(buffer.data());
      for (DWORD i = 0; i < count; ++i) names.emplace_back(entries[i].lpServiceName);
      return names;
    }
    if (GetLastError() != ERROR_MORE_DATA) return names;
    // Services registered meanwhile may need a little more.
    buffer.resize(buffer.size() + needed + 4096);
  }
  return names;
}

bool WinServiceManager::CommandLine(const std::string& name, std::string& text) {
  if (!manager_) return Refuse();
  ServiceHandle service(OpenServiceA(manager_, name.c_str(), SERVICE_QUERY_CONFIG));
  if (!service) return false;
  DWORD needed = 0;
  QueryServiceConfigA(service.get(), nullptr, 0, &needed);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  std::vector<BYTE> buffer(needed);
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
  if (!QueryServiceConfigA(service.get(), config, needed, &needed)) return false;
  text = config->lpBinaryPathName ? config->lpBinaryPathName : "";
  return true;
}

ServiceRef WinServiceManager::Open(const std::string& name, uint32_t access) {
  if (!manager_) return Kept(Ref(nullptr, Refuse()));
  return Kept(Ref(OpenServiceA(manager_, name.c_str(), access)));
}

ServiceRef WinServiceManager::Create(const ServiceRecord& r) {
  if (!manager_) return Kept(Ref(nullptr, Refuse()));
  SC_HANDLE service = CreateServiceA(manager_, r.name.c_str(), r.displayName.c_str(), r.desiredAccess,
                                     r.serviceType, r.startType, r.errorControl, r.commandLine.c_str(), nullptr,
                                     nullptr, nullptr, nullptr, nullptr);
  if (!service) return Kept(Ref(service));
  if (!r.description.empty()) {
    // The Services console's description column; a failure leaves the
    // service as it is, without one.
    SERVICE_DESCRIPTIONA description{const_cast<char*>(r.description.c_str())};
    ChangeServiceConfig2A(service, SERVICE_CONFIG_DESCRIPTION, &description);
  }
  return Ref(service);
}

bool WinServiceManager::Start(ServiceRef service) {
  if (!service) return Kept(Refuse());
  return Kept(StartServiceA(Sc(service), 0, nullptr) != FALSE);
}

bool WinServiceManager::Stop(ServiceRef service) {
  if (!service) return Kept(Refuse());
  SERVICE_STATUS status{};
  return Kept(ControlService(Sc(service), SERVICE_CONTROL_STOP, &status) != FALSE);
}

bool WinServiceManager::Stopped(ServiceRef service) {
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  if (!service || !QueryServiceStatusEx(Sc(service), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                        sizeof status, &needed))
    return true;
  // A guardian that gives up removes its own service: it stops only once the
  // removal has returned, so waiting for it would wait for nothing.
  if (status.dwProcessId == GetCurrentProcessId()) return true;
  return status.dwCurrentState == SERVICE_STOPPED;
}

bool WinServiceManager::Delete(ServiceRef service) {
  if (!service) return Kept(Refuse());
  return Kept(DeleteService(Sc(service)) != FALSE);
}

// Adopted by the owner type, which closes it and ignores null.
void WinServiceManager::Close(ServiceRef service) { ServiceHandle owned(Sc(service)); }

}  // namespace zn

/*
 * Carries out the record's setup with registry and service manager calls. An event source is a key
 * under the local machine hive, named after the service, holding the message file and the
 * supported types; failure actions are copied into the platform's structure and set on an open
 * service handle. WinRecordSetup's methods pass through to the free functions, which return false
 * on failure.
 */
#include "service/RecordSetup_win.h"

#include <string_view>
#include <vector>

#include "framework/Handle_win.h"

namespace zn {

// SetFailureActions casts the kinds straight to SC_ACTION_TYPE, so the values must agree.
static_assert(uint32_t{FailureAction::None} == SC_ACTION_NONE && uint32_t{FailureAction::Restart} == SC_ACTION_RESTART);

// The first instance's key is the family's key followed by its source.
static_assert(std::string_view(kEventSourceKey).starts_with(kEventSourcesKey) &&
              std::string_view(kEventSourceKey).substr(std::string_view(kEventSourcesKey).size()) == kEventSourceName);

std::string EventSourceKey(const std::string& source) { return kEventSourcesKey + source; }

bool InstallEventSource(const std::string& messageFile, const std::string& source) {
  HKEY created = nullptr;
  // An existing key is opened instead, so a repeated install overwrites the values.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, EventSourceKey(source).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                      &created, nullptr) != ERROR_SUCCESS)
    return false;
  RegistryKey key(created);
  DWORD types = kEventTypesSupported;
  bool ok = RegSetValueExA(key.get(), "EventMessageFile", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(messageFile.c_str()),
                           static_cast<DWORD>(messageFile.size() + 1)) == ERROR_SUCCESS;
  // The call stands before ok, so this value is written even when the first one failed.
  ok = RegSetValueExA(key.get(), "TypesSupported", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&types), sizeof types) ==
           ERROR_SUCCESS &&
       ok;
  return ok;
}

bool RemoveEventSource(const std::string& source) {
  LONG r = RegDeleteKeyA(HKEY_LOCAL_MACHINE, EventSourceKey(source).c_str());
  return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
}

bool SetFailureActions(SC_HANDLE service, const FailurePolicy& policy, ChangeServiceConfig2Fn change) {
  if (!service) return false;
  std::vector<SC_ACTION> actions;
  actions.reserve(policy.actions.size());
  for (const FailureAction& a : policy.actions) actions.push_back({static_cast<SC_ACTION_TYPE>(a.kind), a.delayMs});
  SERVICE_FAILURE_ACTIONSA info{};
  info.dwResetPeriod = policy.resetSeconds;
  info.lpRebootMsg = nullptr;  // unchanged: no reboot is ever asked for
  info.lpCommand = nullptr;
  info.cActions = static_cast<DWORD>(actions.size());
  // The structure points into the vector, so actions must outlive the call.
  info.lpsaActions = actions.empty() ? nullptr : actions.data();
  return change(service, SERVICE_CONFIG_FAILURE_ACTIONS, &info) != FALSE;
}

bool WinRecordSetup::InstallSource(const std::string& source, const std::string& messageFile) {
  // The two strings swap places here; both have the same type, so the compiler would not catch a
  // mix-up.
  return InstallEventSource(messageFile, source);
}

bool WinRecordSetup::RemoveSource(const std::string& source) { return RemoveEventSource(source); }

bool WinRecordSetup::SetFailureActions(ServiceRef service, const FailurePolicy& policy) {
  // Without zn:: the name would find this method, not the free function.
  return zn::SetFailureActions(reinterpret_cast<SC_HANDLE>(service), policy);
}

}  // namespace zn

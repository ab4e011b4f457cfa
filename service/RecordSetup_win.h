#pragma once
#include <windows.h>

#include <string>

#include "service/RecordSetup.h"

namespace zn {

// Where Event Viewer looks up a source's message texts: this key followed by
// the source's name, the service's; the first instance's is kEventSourceKey.
inline constexpr char kEventSourcesKey[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";
inline constexpr char kEventSourceKey[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\ZNTP";
std::string EventSourceKey(const std::string& source);
inline constexpr DWORD kEventTypesSupported =
    EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;

// Registers the source with messageFile (the program itself) as the holder
// of its texts. Returns whether both values were written.
bool InstallEventSource(const std::string& messageFile, const std::string& source = kEventSourceName);
// Removes the source's key; true when it is gone (also when it never was).
bool RemoveEventSource(const std::string& source = kEventSourceName);

// ChangeServiceConfig2A's shape, so a test can see what the platform gets.
using ChangeServiceConfig2Fn = BOOL(WINAPI*)(SC_HANDLE, DWORD, LPVOID);

// Sets the service's failure actions (SERVICE_CONFIG_FAILURE_ACTIONS); the
// handle needs SERVICE_CHANGE_CONFIG and, for restarts, SERVICE_START.
bool SetFailureActions(SC_HANDLE service, const FailurePolicy& policy,
                       ChangeServiceConfig2Fn change = ChangeServiceConfig2A);

// The record's setup on the platform: the registry for the event source,
// ChangeServiceConfig2A for the failure actions. The service it is given is
// one WinServiceManager made, whose reference is the service handle itself.
class WinRecordSetup final : public IRecordSetup {
 public:
  bool InstallSource(const std::string& source, const std::string& messageFile) override;
  bool RemoveSource(const std::string& source) override;
  bool SetFailureActions(ServiceRef service, const FailurePolicy& policy) override;
};

}  // namespace zn

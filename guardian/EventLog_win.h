#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "guardian/EventRecord.h"

namespace zn {

// The restart record over the platform: entries go to the Application event
// log through ReportEventA, the source is registered in the registry by the
// install action and unregistered by the remove action, and the install
// action sets the service's failure actions. None of it shows a message or
// touches a file or a control; every failure is silent.

// The guardian's record, made on first use: ReportEventA under "ZNTP", the
// tick count as its clock, the system's error texts.
EventRecorder& GuardianEvents();

// Writes each entry with ReportEventA; the source handle is taken at the
// first entry and kept until the process ends.
class WinEventSink final : public IEventSink {
 public:
  WinEventSink() = default;
  ~WinEventSink() override;
  WinEventSink(const WinEventSink&) = delete;
  WinEventSink& operator=(const WinEventSink&) = delete;
  void Write(const EventEntry& entry) override;

 private:
  HANDLE source_ = nullptr;
};

// The system's text for an error code in the program's code page, without
// its trailing line break; empty when the system has none.
std::string SystemErrorText(DWORD code);

// How long a process ran: from its creation to its end, or to now while it
// still runs; 0 when its times cannot be read.
uint64_t ProcessUptimeMs(HANDLE process);

// Where Event Viewer looks up the source's message texts.
inline constexpr char kEventSourceKey[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\ZNTP";
inline constexpr DWORD kEventTypesSupported =
    EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;

// Registers the source with messageFile (the program itself) as the holder
// of its texts. Returns whether both values were written.
bool InstallEventSource(const std::string& messageFile);
// Removes the source's key; true when it is gone (also when it never was).
bool RemoveEventSource();

// ChangeServiceConfig2A's shape, so a test can see what the platform gets.
using ChangeServiceConfig2Fn = BOOL(WINAPI*)(SC_HANDLE, DWORD, LPVOID);

// Sets the service's failure actions (SERVICE_CONFIG_FAILURE_ACTIONS); the
// handle needs SERVICE_CHANGE_CONFIG and, for restarts, SERVICE_START.
bool SetFailureActions(SC_HANDLE service, const FailurePolicy& policy,
                       ChangeServiceConfig2Fn change = ChangeServiceConfig2A);

}  // namespace zn

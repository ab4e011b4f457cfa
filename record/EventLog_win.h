#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>

#include "framework/Handle_win.h"
#include "record/EventRecord.h"

namespace zn {

// The restart record over the platform: entries go to the Application event
// log through ReportEventA. (The install action registers the source and
// sets the failure actions: service/RecordSetup_win.h.) None of it shows a
// message or touches a file or a control; every failure is silent.

// The guardian's record, made on first use: ReportEventA under the source
// of the guardian's instance (the first call's source holds for good), the
// tick count as its clock, the system's error texts.
EventRecorder& GuardianEvents(const std::string& source = kEventSourceName);

// Writes each entry with ReportEventA; the source handle is taken at the
// first entry and kept until the process ends.
class WinEventSink final : public IEventSink {
 public:
  explicit WinEventSink(std::string source = kEventSourceName) : sourceName_(std::move(source)) {}
  WinEventSink(const WinEventSink&) = delete;
  WinEventSink& operator=(const WinEventSink&) = delete;
  void Write(const EventEntry& entry) override;

 private:
  std::string sourceName_;
  EventSourceHandle source_;
};

// The system's text for an error code in the program's code page, without
// its trailing line break; empty when the system has none.
std::string SystemErrorText(DWORD code);

}  // namespace zn

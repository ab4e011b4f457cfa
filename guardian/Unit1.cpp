/*
 * Binds the guardian to Windows: the service body runs Execute and then StopWatching, while a
 * timer set to 1000 ms calls Tick.
 */
#include "guardian/Unit1.h"

#include "process/ProcessApi_win.h"
#include "settings/Profile_win.h"

namespace zn {

TZNTP* ZNTP = nullptr;

namespace {

uint64_t TickClock() { return static_cast<uint64_t>(GetTickCount64()); }

}  // namespace

// liveSettings_ is handed SettingsFile and fileChanges_, so both must stay declared before it:
// members initialise in declaration order.
TZNTP::TZNTP(const std::string& settingsFile, const sServerCFG& defaults, std::function<void()> removeOwnService)
    : TService(kServiceName, kServiceDisplayName),
      TGuardian(static_cast<IGuardianHost&>(*this)),
      Timer1(std::make_unique<TTimer>(1000, [this] { Timer1Timer(); })),
      SettingsFile(WinProfile::Instance(), settingsFile),
      removeOwnService_(std::move(removeOwnService)),
      fileChanges_(settingsFile),
      liveSettings_(SettingsFile, defaults, fileChanges_, TickClock) {}

void TZNTP::ServiceExecute() {
  Execute();
  StopWatching();
}

void TZNTP::Timer1Timer() { Tick(); }

void TZNTP::AwaitEndForShutdown(void* process, uint32_t ms) {
  // The hint covers this wait and the rest of the stop.
  ReportStopProgress(ms + 2000);
  // The result is dropped, so returning does not tell an ended process from a timeout.
  WaitForSingleObject(static_cast<HANDLE>(process), ms);
}

IProcessApi& TZNTP::Processes() { return WinProcessApi::Instance(); }

}  // namespace zn

#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "process/ProcessApi.h"
#include "settings/SettingsKeys.h"

namespace zn {

// The one door through which the guardian reaches what lies around it: the
// platform's processes, the service framework (stop flag, request loop), the
// watch timer, the settings and the remove action. The service object is
// the real one; the tests' is tests/native/FakeGuardianHost.h.
class IGuardianHost {
 public:
  virtual ~IGuardianHost() = default;
  virtual IProcessApi& Processes() = 0;
  // The settings as the file holds them now, each key defaulting to the
  // window's record. The record returned stays valid (and unchanged) until
  // the next call. The real host reads the file again only when it may have
  // changed, so a hand edit is still seen by the next tick.
  virtual const sServerCFG& Settings() = 0;
  // A stop has been accepted (or marked): the body's loop ends, nothing new
  // is launched.
  virtual bool StopRequested() = 0;
  // Ends the body's loop from the guardian's side (after giving up).
  virtual void MarkStopped() = 0;
  virtual bool ServiceThreadAlive() = 0;
  // Handles pending service requests, waiting for one when there is none.
  virtual void ServeRequests() = 0;
  virtual void SetWatchTimer(bool enabled) = 0;
  // The silent remove action against the guardian's own service.
  virtual void RemoveOwnService() = 0;

  // Runs action unless a stop has been accepted, and holds off the
  // acceptance of a stop until it has returned: what it starts is then
  // either seen by the stop or never started. False when it did not run.
  virtual bool UnlessStopping(const std::function<void()>& action) {
    if (StopRequested()) return false;
    action();
    return true;
  }
  // Whether this guardian may guard the server program at programPath: no
  // other guardian of this host guards it. A claim granted holds until the
  // guardian ends or claims another program; a guardian that dies leaves
  // none behind. A platform that cannot tell grants it.
  virtual bool ClaimServer(const std::string& programPath) {
    (void)programPath;
    return true;
  }
  // The platform's reason why the settings file, which exists, could not be
  // read when Settings() last read it (the record is then the last one read
  // whole), or 0.
  virtual uint32_t SettingsReadError() { return 0; }
  // The stop goes on to a step that may take up to ms: the service manager
  // is told it is still under way (a control program that sees no progress
  // within the last hint takes the service for hung).
  virtual void StopProgress(uint32_t ms) { (void)ms; }
  // Milliseconds that never go back, for the waits the tick keeps.
  virtual uint64_t NowMs();
  // The stop came with the system's shutdown: the server is ended (asked to
  // quit first) before the guardian goes, instead of being killed with it.
  virtual bool ShuttingDown() { return false; }
  // While ending it for the shutdown: waits up to ms for the process to end,
  // telling the platform the stop is making progress.
  virtual void AwaitEndForShutdown(void* process, uint32_t ms) {
    (void)process;
    (void)ms;
  }
};

}  // namespace zn

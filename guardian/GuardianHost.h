#pragma once
#include <cstdint>

#include "guardian/ProcessApi.h"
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
  // Milliseconds, never going back: the clock the watches and sinks share.
  virtual uint64_t NowMs() = 0;
};

}  // namespace zn

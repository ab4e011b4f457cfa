#pragma once
#include "process/ProcessApi.h"
#include "settings/SettingsKeys.h"

namespace zn {

// What a launch may carry beyond the call the launcher builds: asked before
// each attempt with the call as built and the settings it was built from,
// told after it whether the server was created. Called on the launching
// thread (the service thread's body, the main thread's tick), so it must
// not block. With none set, every call is exactly the launcher's own.
class ILaunchExtra {
 public:
  virtual ~ILaunchExtra() = default;
  virtual void Prepare(TCreateProcessCall& call, const sServerCFG& settings) = 0;
  // The created server, or null when the attempt failed.
  virtual void Finished(const TProcessInformation* created) = 0;
};

}  // namespace zn

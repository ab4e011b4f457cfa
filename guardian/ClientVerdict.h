#pragma once
#include <string>
#include <vector>

#include "guardian/Outcome.h"

namespace zn {

// Whether the game's update client may run now as the service's account:
// asked by the update before each check and each install, answered by the
// rule of who may change the client's files (access/UpdateClientGate.h);
// the wiring connects the two.
class IClientVerdict {
 public:
  virtual ~IClientVerdict() = default;
  // False while the client, or what it loads, may be changed by someone
  // else. The refusal that begins a spell of them puts its outcomes (one
  // per file, with the commands that fix it) in `told`; those that follow
  // it put none, until the client may run again.
  virtual bool MayRun(const std::string& program, std::vector<Outcome>& told) = 0;
};

}  // namespace zn

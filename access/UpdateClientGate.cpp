/*
 * Turns a check of the client's files into a yes or no, with refusing_ carried between calls so
 * that repeated refusals add no further outcomes.
 */
#include "access/UpdateClientGate.h"

namespace zn {

bool UpdateClientGate::MayRun(const std::string& program, std::vector<Outcome>& told) {
  const PermissiveServer client = CheckClientFiles(program, access_, isLead_);
  if (!client) {
    refusing_ = false;
    return true;
  }
  if (!refusing_) {
    for (Outcome& o : PermissiveOutcomes(client, access_, isLead_)) {
      o.kind = Outcome::UpdateClientOpen;
      told.push_back(std::move(o));
    }
  }
  refusing_ = true;
  return false;
}

}  // namespace zn

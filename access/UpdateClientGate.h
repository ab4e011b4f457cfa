#pragma once
#include <string>
#include <vector>

#include "access/PermissiveFiles.h"
#include "framework/AnsiText.h"
#include "guardian/ClientVerdict.h"

namespace zn {

// The update client's verdict from who may change it: the client (更新程序)
// runs as the local system at every check, so while it, its folder or a
// library beside it may be changed by someone else no check and no install
// runs (the server keeps running). Each spell is told once, one outcome
// per file with the commands that fix it; the first check after the fix
// runs as usual.
class UpdateClientGate final : public IClientVerdict {
 public:
  UpdateClientGate(IFileAccess& access, LeadByteRule isLead) : access_(access), isLead_(isLead) {}
  bool MayRun(const std::string& program, std::vector<Outcome>& told) override;

 private:
  IFileAccess& access_;
  LeadByteRule isLead_;
  bool refusing_ = false;  // within a spell of refusals
};

}  // namespace zn

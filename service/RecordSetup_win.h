#pragma once
#include "service/RecordSetup.h"

namespace zn {

// The record's setup on the platform: the registry for the event source,
// ChangeServiceConfig2A for the failure actions. The service it is given is
// one WinServiceManager made, whose reference is the service handle itself.
class WinRecordSetup final : public IRecordSetup {
 public:
  bool InstallSource(const std::string& messageFile) override;
  bool RemoveSource() override;
  bool SetFailureActions(ServiceRef service, const FailurePolicy& policy) override;
};

}  // namespace zn

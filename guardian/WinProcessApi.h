#pragma once
#include "guardian/ProcessApi.h"

namespace zn {

// The platform's process calls, one for one.
class WinProcessApi final : public IProcessApi {
 public:
  bool Create(const TCreateProcessCall& call, TProcessInformation& info) override;
  bool ExitCode(void* process, uint32_t& code) override;
  bool Terminate(void* process, uint32_t exitCode) override;
  void Close(void* handle) override;
  static WinProcessApi& Instance();
};

}  // namespace zn

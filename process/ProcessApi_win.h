#pragma once
#include <windows.h>

#include "process/ProcessApi.h"

namespace zn {

// The platform's process calls, one for one.
class WinProcessApi final : public IProcessApi {
 public:
  bool Create(const TCreateProcessCall& call, TProcessInformation& info) override;
  bool ExitCode(void* process, uint32_t& code) override;
  bool Terminate(void* process, uint32_t exitCode) override;
  void Close(void* handle) override;
  uint32_t LastError() override;
  uint64_t UptimeMs(void* process) override;
  uint64_t SystemCores() override;
  std::vector<TRunningProcess> RunningFrom(const std::string& programPath) override;
  static WinProcessApi& Instance();
};

// How long a process ran: from its creation to its end, or to now while it
// still runs; 0 when its times cannot be read.
uint64_t ProcessUptimeMs(HANDLE process);

}  // namespace zn

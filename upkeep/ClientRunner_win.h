#pragma once
#include <string>

#include "process/ProcessApi.h"
#include "upkeep/UpdateCheck.h"

namespace zn {

// The client's runs on this host: its standard input the null device, its
// output appended to a file of the server folder (logFile), kept below
// about a megabyte with one older copy beside it (".old"), and read back.
class WinClientRunner final : public IClientRunner {
 public:
  // A client still running when stopEvent (if any) is set is ended as one
  // past its limit is.
  WinClientRunner(IProcessApi& processes, std::string logFile, void* stopEvent = nullptr)
      : processes_(processes), logFile_(std::move(logFile)), stop_(stopEvent) {}
  ClientRun Run(const std::string& program, const std::string& arguments, const std::string& folder,
                uint32_t limitMs) override;
  std::string ReadFile(const std::string& path) override;
  void RemoveFile(const std::string& folder, const std::string& name) override;

 private:
  IProcessApi& processes_;
  std::string logFile_;
  void* stop_;
};

// The client's log beside the server's own files.
inline constexpr char kClientLogName[] = "ZNTP.UPDATE.LOG";

}  // namespace zn

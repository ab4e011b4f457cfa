#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "service/ServiceActions.h"

namespace zn {

// The service operations over a service control manager handle, which may
// be null (the open was refused); every operation then fails.
class WinServiceManager final : public IServiceManager {
 public:
  explicit WinServiceManager(SC_HANDLE manager) : manager_(manager) {}

  std::vector<std::string> ServiceNames() override;
  bool CommandLine(const std::string& name, std::string& text) override;
  ServiceRef Open(const std::string& name, uint32_t access) override;
  ServiceRef Create(const ServiceRecord& record) override;
  bool Start(ServiceRef service) override;
  bool Stop(ServiceRef service) override;
  bool Stopped(ServiceRef service) override;
  bool Delete(ServiceRef service) override;
  void Close(ServiceRef service) override;

 private:
  SC_HANDLE manager_;
};

}  // namespace zn

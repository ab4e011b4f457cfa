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
  // openError: why manager is null, kept as the code of every call refused
  // for it (the thread's own code is then ERROR_INVALID_HANDLE).
  explicit WinServiceManager(SC_HANDLE manager, DWORD openError = 0) : manager_(manager), openError_(openError) {}

  std::vector<std::string> ServiceNames() override;
  bool CommandLine(const std::string& name, std::string& text) override;
  ServiceRef Open(const std::string& name, uint32_t access) override;
  ServiceRef Create(const ServiceRecord& record) override;
  bool Start(ServiceRef service) override;
  bool Stop(ServiceRef service) override;
  bool Stopped(ServiceRef service) override;
  bool Delete(ServiceRef service) override;
  void Close(ServiceRef service) override;
  uint32_t LastError() override { return lastError_; }

 private:
  // Kept from the failed call itself: what runs between it and the reader
  // (a record's write, a message box) sets the thread's own code again.
  template <typename T>
  T Kept(T result) {
    if (!result) lastError_ = !manager_ && openError_ ? openError_ : GetLastError();
    return result;
  }

  SC_HANDLE manager_;
  DWORD openError_;
  DWORD lastError_ = 0;
};

}  // namespace zn

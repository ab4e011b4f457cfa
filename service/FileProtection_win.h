#pragma once
#include <string>

#include "access/FileAccess_win.h"
#include "framework/FileList_win.h"
#include "service/FileProtection.h"

namespace zn {

// ProtectFile: framework/FileList_win.h.

// The files on the platform: the lists as the launch check reads them, the
// install's protection, the system's error texts.
class WinFileSecurity final : public IFileSecurity {
 public:
  std::optional<AccessList> Read(const std::string& path) override { return access_.Read(path); }
  std::string AccountName(const std::string& sid) override { return access_.AccountName(sid); }
  std::vector<std::string> Names(const std::string& folder, bool folders) override {
    return access_.Names(folder, folders);
  }
  uint32_t Protect(const std::string& path, const char* sddl) override { return ProtectFile(path, sddl); }
  std::string ErrorDescription(uint32_t code) override;

 private:
  WinFileAccess access_;
};

}  // namespace zn

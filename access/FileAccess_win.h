#pragma once
#include <windows.h>

#include <map>
#include <optional>
#include <string>

#include "access/PermissiveFiles.h"

namespace zn {

// Access lists on the platform: GetNamedSecurityInfoA into the model the
// rule reads (access/FileAccess.h).

// The owner and list of a descriptor; ownerIsAdministrator is left false.
AccessList AccessListOf(PSECURITY_DESCRIPTOR descriptor);

// The SID as "S-1-5-32-545"; empty for none.
std::string SidText(PSID sid);

// Whether a local or domain account is a member of the local Administrators
// group, directly or through a domain group.
bool AccountIsAdministrator(PSID account);

// The file system's lists, with the owner's membership asked once per owner
// for the life of the process: a domain account's is a question to the
// domain, and this is asked before every launch.
class WinFileAccess final : public IFileAccess {
 public:
  std::optional<AccessList> Read(const std::string& path) override;
  std::string AccountName(const std::string& sid) override;
  std::vector<std::string> Names(const std::string& folder, bool folders) override;

 private:
  std::map<std::string, bool> administrators_;  // by owner
};

}  // namespace zn

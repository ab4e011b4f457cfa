#include "service/FileProtection_win.h"

#include <aclapi.h>
#include <sddl.h>

#include "framework/Handle_win.h"
#include "guardian/EventLog_win.h"

namespace zn {

uint32_t ProtectFile(const std::string& path, const char* sddl) {
  PSECURITY_DESCRIPTOR raw = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &raw, nullptr)) return GetLastError();
  SecurityDescriptor descriptor(raw);
  PSID owner = nullptr;
  PACL dacl = nullptr;
  BOOL defaulted = FALSE, present = FALSE;
  if (!GetSecurityDescriptorOwner(descriptor.get(), &owner, &defaulted) ||
      !GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted) || !present)
    return GetLastError() ? GetLastError() : ERROR_INVALID_SECURITY_DESCR;
  // Trap: the descriptor's "P" alone protects nothing here; the list is cut
  // off from the folder's only by PROTECTED_DACL_SECURITY_INFORMATION, and
  // without it the folder's inheritable entries would be merged back in.
  // The call returns the error itself; it does not set the last error.
  return SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT,
                               OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                               owner, nullptr, dacl, nullptr);
}

std::string WinFileSecurity::ErrorDescription(uint32_t code) { return SystemErrorText(code); }

}  // namespace zn

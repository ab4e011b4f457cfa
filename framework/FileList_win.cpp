#include "framework/FileList_win.h"

#include <sddl.h>

namespace zn {

SecurityDescriptor DescriptorOf(const char* sddl) {
  PSECURITY_DESCRIPTOR raw = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &raw, nullptr)) return {};
  return SecurityDescriptor(raw);
}

uint32_t ProtectFile(const std::string& path, const char* sddl) {
  const SecurityDescriptor descriptor = DescriptorOf(sddl);
  if (!descriptor) return GetLastError();
  // A file has nothing inside to hand the list down to, so the plain call
  // does all SetNamedSecurityInfoA would; Wine's SetNamedSecurityInfoA
  // reports success and stores nothing. Trap: the list is cut off from the
  // folder's only by the descriptor's "P" together with
  // PROTECTED_DACL_SECURITY_INFORMATION; without them the folder's
  // inheritable entries would be merged back in at the next propagation.
  if (!SetFileSecurityA(path.c_str(),
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                        descriptor.get()))
    return GetLastError();
  return 0;
}

}  // namespace zn

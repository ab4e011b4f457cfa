#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "framework/Handle_win.h"

namespace zn {

// A security descriptor from its SDDL text; empty (GetLastError says why)
// when the text is none.
SecurityDescriptor DescriptorOf(const char* sddl);

// Gives a file the owner and the protected list of an SDDL descriptor
// (SetFileSecurityA); 0, or the platform's error.
uint32_t ProtectFile(const std::string& path, const char* sddl);

}  // namespace zn

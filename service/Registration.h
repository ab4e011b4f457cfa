#pragma once
#include <string>

#include "service/Instances.h"

namespace zn {

// The installed test for this copy: its own instance, the one whose
// registration names this program file, opens with all service rights
// through ScmHandle; the handle is closed again at once. Number 0 when the
// copy is not installed.
FamilyMember InstalledGuardian();
inline bool GuardianInstalled() { return static_cast<bool>(InstalledGuardian()); }

// The name the service framework answers to in service mode: the copy's
// registered instance, else the first instance's name.
std::string GuardianServiceName();

}  // namespace zn

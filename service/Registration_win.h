#pragma once
#include <windows.h>

#include <string>

#include "service/Instances.h"
#include "service/ServiceActions.h"

namespace zn {

// The registration on the platform, over a service control manager handle
// that may be null (its open was refused; every step then fails).

// The installed test for this copy: its own instance, the one whose
// registration names this program file, opens with all service rights; the
// handle is closed again at once. Number 0 when the copy is not installed.
FamilyMember InstalledGuardian(SC_HANDLE scm);
inline bool GuardianInstalled(SC_HANDLE scm) { return static_cast<bool>(InstalledGuardian(scm)); }

// The name the service framework answers to in service mode: the copy's
// registered instance, else the first instance's name.
std::string GuardianServiceName(SC_HANDLE scm);

// The install and remove actions, with the restart record's part alongside:
// an installed service gets its event source and failure actions, a removed
// one takes the source with it. An install that registered the service also
// protects the program and its settings file and checks the server's files.
// openError: why scm is null, given as the reason of the step that needed it.
void InstallGuardian(SC_HANDLE scm, IRegistrationHost& host, bool byOperator, DWORD openError = 0);
void RemoveGuardian(SC_HANDLE scm, IRegistrationHost& host, bool byOperator, DWORD openError = 0);

}  // namespace zn

#pragma once
#include <windows.h>

#include "service/ServiceActions.h"

namespace zn {

// The registration on the platform, over a service control manager handle
// that may be null (its open was refused; every step then fails).

// The installed test: the guardian's service opens by its key name with all
// service rights; the handle is closed again at once.
bool GuardianInstalled(SC_HANDLE scm);

// The install and remove actions, with the restart record's part alongside:
// an installed service gets its event source and failure actions, a removed
// one takes the source with it.
void InstallGuardian(SC_HANDLE scm, IRegistrationHost& host, bool byOperator);
void RemoveGuardian(SC_HANDLE scm, IRegistrationHost& host, bool byOperator);

}  // namespace zn

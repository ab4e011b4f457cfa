/*
 * Turns a platform error code into text by delegating to SystemErrorText.
 */
#include "service/FileProtection_win.h"

#include "record/EventLog_win.h"

namespace zn {

std::string WinFileSecurity::ErrorDescription(uint32_t code) { return SystemErrorText(code); }

}  // namespace zn

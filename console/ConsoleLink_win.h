#pragma once
#include <windows.h>

#include <memory>

#include "console/ConsoleLaunch.h"

namespace zn {

// The platform's three objects for one launch with the console: an
// unnamed mapping of kConsoleMappingSize bytes and two unnamed auto-reset
// events, none of them inheritable (the launch's handle list marks them for
// that launch only). Null when any could not be made.
std::unique_ptr<IConsoleHandles> MakeConsoleHandles();

}  // namespace zn

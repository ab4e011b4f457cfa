/*
 * Supplies the presence rule with the real disk's file lookup.
 */
#include <windows.h>

#include "framework/Paths_win.h"
#include "guardian/ServerProgram.h"

namespace zn {

bool ServerPresentOnDisk(const std::string& folder) { return ServerPresent(folder, FileExistsOnDisk); }

}  // namespace zn

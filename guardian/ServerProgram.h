#pragma once
#include <cstdint>
#include <string>

#include "framework/Paths.h"

namespace zn {

// Everything the program relies on about the game server it guards, in one
// place so the launcher, the watch tick, the service buttons and the folder
// picker can never disagree about it.

// Appended to the folder text as it is. A folder that already ends in a
// separator gives a doubled one, which the platform accepts; stripping it
// would change a path the operator typed.
inline constexpr char kServerProgramSuffix[] = "\\HLDS.EXE";

// The exit-code query reports this (STILL_ACTIVE) while the server runs; any
// other code means it has ended, even one the server chose itself.
inline constexpr uint32_t kServerStillActive = 259;

// Folder text + "\HLDS.EXE".
std::string ServerProgramPath(const std::string& folder);

// The server's command line: the program path in double quotes, one blank,
// then the parameters unchanged. The blank stays when there are none.
std::string ServerCommandLine(const std::string& folder, const std::string& params);

// The only check that a folder is a server folder: its HLDS.EXE exists.
bool ServerPresent(const std::string& folder, const FileExistsFn& fileExists);

#ifdef _WIN32
// ServerPresent against the disk.
bool ServerPresentOnDisk(const std::string& folder);
#endif

}  // namespace zn

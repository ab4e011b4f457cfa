#pragma once
#include <string>
#include <vector>

#include "framework/CommandLine.h"

namespace zn {

// The role the process plays, chosen once from its command line.
enum class Mode { Service, Install, Uninstall, Status, Interactive, Console, Check, Update };

inline constexpr char kInstallSwitch[] = "/INSTALL";
inline constexpr char kUninstallSwitch[] = "/UNINSTALL";
// "/Status" and "/Status json": the report on every guardian of the host.
inline constexpr char kStatusSwitch[] = "/STATUS";
// The viewer of the guarded server's console.
inline constexpr char kConsoleSwitch[] = "/CONSOLE";
// The settings file read as the guardian reads it, and what it does not take.
inline constexpr char kCheckSwitch[] = "/CHECK";
// Asks the copy's running guardian for an update check now.
inline constexpr char kUpdateSwitch[] = "/UPDATE";

// Upper-cases by the system's locale rules (CharUpperBuffA on Windows).
using UpperCaseFn = std::string (*)(std::string);

// The service switch counts only alone and to the letter; the others only
// as the first argument, in any letter case.
Mode ChooseMode(const std::vector<std::string>& params, UpperCaseFn upper);

}  // namespace zn

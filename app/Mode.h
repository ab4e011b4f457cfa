#pragma once
#include <string>
#include <vector>

#include "framework/CommandLine.h"

namespace zn {

// The role the process plays, chosen once from its command line.
enum class Mode { Service, Install, Uninstall, Interactive };

inline constexpr char kInstallSwitch[] = "/INSTALL";
inline constexpr char kUninstallSwitch[] = "/UNINSTALL";

// Upper-cases by the system's locale rules (CharUpperBuffA on Windows).
using UpperCaseFn = std::string (*)(std::string);

// The service switch counts only alone and to the letter; the other two only
// as the first argument, in any letter case.
Mode ChooseMode(const std::vector<std::string>& params, UpperCaseFn upper);

}  // namespace zn

#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zn {

// Splits a command line the way the program's run-time library did: runs of
// bytes 1 to 32 separate arguments, a double quote anywhere toggles grouping
// and is dropped, and there is no escape. The C runtime's own argv applies
// backslash rules and must not be used in its place.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The arguments after the program's own token (argument 0 comes from the
// system, not from the command line).
std::vector<std::string> ParamsOf(std::string_view commandLine);

enum class Mode { Service, Install, Uninstall, Interactive };

inline constexpr char kServiceSwitch[] = "/Start_Service";
inline constexpr char kInstallSwitch[] = "/INSTALL";
inline constexpr char kUninstallSwitch[] = "/UNINSTALL";

// Upper-cases by the system's locale rules (CharUpperBuffA on Windows).
using UpperCaseFn = std::string (*)(std::string);
std::string AsciiUpper(std::string text);

Mode ChooseMode(const std::vector<std::string>& params, UpperCaseFn upper);

}  // namespace zn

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

// The command line after the program's own token and the separators that
// follow it, as it stands: what a program hands on to another unchanged.
std::string_view ArgumentsText(std::string_view commandLine);

// The one argument the service's registered command line carries; the
// service framework runs only when it stands alone.
inline constexpr char kServiceSwitch[] = "/Start_Service";

// Upper-cases A-Z alone, whatever the locale: for names and switches the
// program compares itself.
std::string AsciiUpper(std::string text);

}  // namespace zn

/*
 * Builds the parameters of a console launch, matching whole words so that a -console already given
 * is not added twice.
 */
#include "guardian/ConsoleLaunch.h"

#include "framework/CommandLine.h"

namespace zn {

bool HasConsoleSwitch(std::string_view params) {
  for (const std::string& word : SplitCommandLine(params))
    if (AsciiUpper(word) == "-CONSOLE") return true;
  return false;
}

std::string ConsoleParams(const std::string& params, const ConsoleHandleValues& v) {
  std::string out = params;
  if (!HasConsoleSwitch(params)) out += " -console";
  // With empty params and handles 4, 8, 12 the result is " -console -HFILE 4 -HPARENT 8 -HCHILD
  // 12", leading space included.
  out += " -HFILE " + std::to_string(v.file);
  out += " -HPARENT " + std::to_string(v.parent);
  out += " -HCHILD " + std::to_string(v.child);
  return out;
}

}  // namespace zn

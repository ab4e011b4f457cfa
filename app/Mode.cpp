/*
 * Picks the mode from the first argument: the service switch is compared as typed and must stand
 * alone, the rest after upper-casing.
 */
#include "app/Mode.h"

namespace zn {

Mode ChooseMode(const std::vector<std::string>& params, UpperCaseFn upper) {
  if (params.size() == 1 && params[0] == kServiceSwitch) return Mode::Service;
  if (!params.empty()) {
    std::string first = upper(params[0]);
    if (first == kInstallSwitch) return Mode::Install;
    if (first == kUninstallSwitch) return Mode::Uninstall;
    if (first == kStatusSwitch) return Mode::Status;
    if (first == kConsoleSwitch) return Mode::Console;
    if (first == kCheckSwitch) return Mode::Check;
    if (first == kUpdateSwitch) return Mode::Update;
  }
  // No arguments, or an unrecognised first one.
  return Mode::Interactive;
}

}  // namespace zn

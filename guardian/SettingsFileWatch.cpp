#include "guardian/SettingsFileWatch.h"

namespace zn {

Outcome SettingsFileOutcome(const SettingsFileNote& n) {
  if (n.kind == SettingsFileNote::Converted)
    return {.kind = Outcome::SettingsFileConverted, .file = n.file, .copy = n.copy};
  return {.kind = Outcome::SettingsFileNotConverted, .error = n.error, .file = n.file, .codePoint = n.lacking};
}

}  // namespace zn

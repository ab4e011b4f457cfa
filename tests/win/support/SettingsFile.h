#pragma once
// Settings files for the end-to-end tests, written as an operator would.
#include <map>
#include <string>

#include "settings/SettingsKeys.h"

namespace wt {

// The section header, then one "key=value" line for each key given, in the
// order of the program's key table.
inline std::string SettingsFileText(const std::map<std::string, std::string>& values) {
  std::string ini = std::string("[") + zn::kSection + "]\r\n";
  for (const zn::SettingKey& k : zn::kSettingKeys)
    if (auto it = values.find(k.key); it != values.end()) ini += std::string(k.key) + "=" + it->second + "\r\n";
  return ini;
}

}  // namespace wt

/*
 * Reads and writes single INI values through the Windows profile API; each call names its own
 * file, so nothing is kept here between calls.
 */
#include "settings/WinProfile.h"

#include <windows.h>

namespace zn {

std::string WinProfile::Read(const std::string& file, const std::string& section, const std::string& key,
                             const std::string& def) {
  char buffer[kMaxValue + 1];
  DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buffer, sizeof buffer,
                                     file.c_str());
  // n leaves out the terminator, and a value too long for the buffer arrives cut to kMaxValue
  // characters.
  return std::string(buffer, n);
}

bool WinProfile::Write(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value) {
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != FALSE;
}

WinProfile& WinProfile::Instance() {
  static WinProfile profile;
  return profile;
}

}  // namespace zn

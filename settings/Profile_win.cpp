#include "settings/Profile_win.h"

#include <windows.h>

#include <cstring>

namespace zn {

std::string WinProfile::Read(const std::string& file, const std::string& section, const std::string& key,
                             const std::string& def) {
  char buffer[kMaxValue + 1] = {};
  DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buffer, sizeof buffer,
                                     file.c_str());
  // A double-byte character that does not fit whole is left out, but the
  // count can still say 2047: the terminating zero is what counts, or the
  // value would end in a zero or a stale byte.
  return std::string(buffer, strnlen(buffer, n));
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

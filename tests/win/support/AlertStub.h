#pragma once
// The alert tests' common ground: a guardian folder whose settings send
// alerts to an HTTP stub of the test's own, and the stub's requests read
// back in the program's code page.
#include <string>

#include "alerts/Json.h"
#include "alerts/Platform_win.h"
#include "settings/ServerCFG.h"
#include "support/GuardianTest.h"
#include "support/HttpStub.h"

namespace wt {

// The alert keys for address; the type is set since a stub's address is
// not a robot's.
inline void SetAlertKeys(const std::string& ini, const std::string& address, const std::string& type,
                         const std::string& keyword = "") {
  gt::SetKey(ini, zn::kKeyAlertAddress, address);
  gt::SetKey(ini, zn::kKeyAlertType, type);
  if (!keyword.empty()) gt::SetKey(ini, zn::kKeyAlertKeyword, keyword);
}

// Sets the alert keys in the folder's settings, installs its guardian and
// waits for its first server and a tick over it. False when it never runs.
inline bool InstallAlerted(const gt::GuardianFolder& folder, const std::string& address, const std::string& type,
                           const std::string& keyword = "") {
  SetAlertKeys(folder.dir + zn::kSettingsFileName, address, type, keyword);
  if (!gt::InstallGuardian(folder.exe) || gt::WaitForLaunches(folder.dir, 1, 60000).size() != 1) return false;
  Sleep(1500);  // the watch has ticked over a running server
  return true;
}

// A JSON field of a request's body, in the program's code page.
inline std::string BodyField(const HttpStub::Request& r, const char* name) {
  zn::WinTextCodec codec;
  return codec.FromUtf8(zn::JsonStringField(r.body, name).value_or("<none>"));
}

}  // namespace wt

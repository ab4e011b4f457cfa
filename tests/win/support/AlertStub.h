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

// A JSON field of a request's body, in the program's code page.
inline std::string BodyField(const HttpStub::Request& r, const char* name) {
  zn::WinTextCodec codec;
  return codec.FromUtf8(zn::JsonStringField(r.body, name).value_or("<none>"));
}

}  // namespace wt

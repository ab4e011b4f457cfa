#pragma once
#include <string>

#include "framework/Handle_win.h"

namespace zn {

// The host-wide claim on one server program file: a named object in the
// global namespace, one per file as the platform resolves its path, that
// exists for as long as the guardian guarding the file holds it open. The
// platform closes it with a guardian that dies, so no claim outlives its
// guardian; only services (and administrators) may make such names.
class WinServerClaim {
 public:
  // Whether this guardian holds the claim on programPath now, taking it
  // when nobody holds it and letting go of any other it held. Costs nothing
  // while the program stays the one held. True where the path cannot be
  // resolved or the object cannot be made for another reason than another
  // holder: then the guardian guards as it always did.
  bool Claim(const std::string& programPath);

 private:
  std::wstring held_;  // the resolved path, upper-cased
  std::string heldAs_;  // the path it was resolved from, as the settings name it
  KernelHandle object_;
};

// The object's name for a resolved, upper-cased path: a digest of it, since
// a name has no room for a long path and may not hold its separators.
std::wstring ServerClaimName(const std::wstring& upperPath);

}  // namespace zn

#pragma once
#include <string>

namespace zn {

// The installed test: the guardian's service opens by its key name with all
// service rights through ScmHandle; the handle is closed again at once.
bool GuardianInstalled();

}  // namespace zn

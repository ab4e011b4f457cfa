#pragma once
#include "app/Mode.h"

namespace zn {

class TfMain;

// The mode dispatch, run once both objects are built. The fill comes first
// in every mode, so the silent actions see the loaded settings in the
// window's fields. Returns the mode it chose; the caller runs the service in
// service mode. Whatever an action throws reaches the caller.
Mode ServiceCreate(TfMain& window);

// Upper-cases by the system's locale rules.
std::string SystemUpper(std::string text);

}  // namespace zn

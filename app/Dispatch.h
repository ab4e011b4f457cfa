#pragma once
#include "app/CommandLine.h"

namespace zn {

// The mode the guardian's creation event chose; Interactive until it ran.
Mode DispatchedMode();

// Upper-cases by the system's locale rules.
std::string SystemUpper(std::string text);

}  // namespace zn

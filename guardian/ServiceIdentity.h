#pragma once

namespace zn {

// The guardian's identity in the service control manager, as the first copy
// on a host has it; further copies are numbered instances of the same family
// (service/Instances.h). The key name is also the name under which the
// service framework accepts the start request, so service mode answers to
// the name its copy is registered under.
inline constexpr char kServiceName[] = "ZNTP";
inline constexpr char kServiceDisplayName[] = "Halverond守护者";

}  // namespace zn

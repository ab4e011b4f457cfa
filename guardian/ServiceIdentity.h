#pragma once

namespace zn {

// The guardian's identity in the service control manager. The key name is
// also the name under which the service framework accepts the start request,
// so a registration under any other name would start nothing.
inline constexpr char kServiceName[] = "ZNTP";
inline constexpr char kServiceDisplayName[] = "Halverond守护者";

}  // namespace zn

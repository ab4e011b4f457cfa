#pragma once

namespace zn {

// The settings file's owner and protected list: the system and the
// Administrators group have full control, the owner is the Administrators
// group (an owner may always rewrite the list), nothing is inherited from
// the folder. The users have nothing: the file may hold secrets (the
// alerts' addresses and key). Every copy of its text gets the same.
inline constexpr char kSettingsFileSddl[] = "O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)";

}  // namespace zn

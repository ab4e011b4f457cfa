#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/DottedQuad.h"
#include "settings/SettingsKeys.h"

namespace zn {

// The game port the server takes from its parameters, read as the server
// reads them, so that every rule that needs the port (the hang check's
// default, the scheduled restart's queries, the clash between two copies)
// sees the port the server actually opens:
// - the parameters are split as the server's run-time library splits them;
// - "-port" and "+port" (in any letter case) name the same setting. The
//   server takes its "-" switches when it starts and runs its "+" commands
//   afterwards, so a "+port" sets the port last: the last "+port" wins, and
//   without one the first "-port";
// - the word after it counts by its leading decimal digits ("29950," and
//   "28016x" are 29950 and 28016), which must make 1 to 65535;
// - anything else (no such switch, no word after it, no digits, out of
//   range) leaves the server on 27015 (kDefaultQueryPort).
int32_t ServerPortOf(std::string_view serverParams);

// The address the server answers its queries on, from its parameters as the
// port is read: the last "+ip" (any letter case), else the first "-ip". A
// dotted address names it; none, one that is no address, or 0.0.0.0 (every
// interface of the host) leave it on the loopback interface, where a server
// bound to every interface answers too.
Ipv4 ServerAddressOf(std::string_view serverParams);

// The game folder's name the server takes from its parameters: the word
// after the first -game (any letter case), else the server's own default,
// "valve". A value that would leave the server folder ("..", a path) is no
// game folder: empty.
std::string GameFolderOf(const std::string& params);

}  // namespace zn

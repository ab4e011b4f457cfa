#pragma once
#include <windows.h>

#include <string>

#include "framework/PipeChannel_win.h"

namespace zn {

// The process the service manager runs an instance's service in; 0 while it
// is not running or cannot be asked (an ordinary user may ask).
DWORD ServiceProcessId(const std::string& serviceName);

// Connects to the local channel of an instance's guardian. Anyone may create
// a pipe of a free name: one made while the service was stopped or
// restarting would receive the request and every typed line, and could
// answer with made-up figures. So the pipe's server process must be the
// service's own before anything is sent; any other is disconnected at once
// and the fault is Impostor. servedBy, when given, gets the pipe's server
// process id.
ChannelFault ConnectToGuardian(PipeChannelClient& client, const std::string& serviceName, DWORD timeoutMs,
                               DWORD* servedBy = nullptr);

}  // namespace zn

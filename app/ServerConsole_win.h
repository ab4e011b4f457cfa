#pragma once
#include <string_view>

#include "framework/PipeChannel.h"
#include "console/ConsoleLaunch.h"
#include "console/ConsoleLines.h"
#include "console/ConsoleLink_win.h"
#include "console/ConsoleRelay.h"

namespace zn {

// The server's console in service mode, wired in one piece: the launch that
// gives each server its console, the relay to it, and the console's two verbs
// on the instance's channel, which the wiring starts and which /Status's verb
// shares. The relay's thread starts when the key is first seen on; a guardian
// whose key stays off starts none, and its verbs answer that the console is
// off.
class ServerConsole {
 public:
  explicit ServerConsole(ChannelVerbs& verbs) : launch_(relay_, MakeConsoleHandles, [this] { relay_.Start(); }) {
    verbs.Register(kVerbScreen, [this](std::string_view) { return relay_.Screen(); });
    verbs.Register(kVerbType, [this](std::string_view line) { return relay_.Type(line); });
  }
  ~ServerConsole() { relay_.Stop(); }
  ServerConsole(const ServerConsole&) = delete;
  ServerConsole& operator=(const ServerConsole&) = delete;

  ILaunchExtra& Launch() { return launch_; }
  IOutcomeSink& Sink() { return launch_; }
  IWatch& Watch() { return launch_; }
  IServerLines& Lines() { return lines_; }

 private:
  ConsoleRelay relay_;
  ConsoleLaunch launch_;
  ConsoleLines lines_{relay_};
};

}  // namespace zn

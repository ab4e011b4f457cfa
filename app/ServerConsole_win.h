#pragma once
#include <string>

#include "framework/PipeChannel_win.h"
#include "guardian/ConsoleLaunch.h"
#include "guardian/ConsoleLink_win.h"
#include "guardian/ConsoleRelay.h"

namespace zn {

// The server's console in service mode, wired in one piece: the launch that
// gives each server its console, the relay to it, and the instance's channel
// the viewers reach it through, with the console's two verbs. The relay's
// thread and the channel start when the key is first seen on; a guardian
// whose key stays off starts neither.
class ServerConsole {
 public:
  explicit ServerConsole(const std::string& serviceName)
      : pipeName_(ChannelPipeName(serviceName)), launch_(relay_, MakeConsoleHandles, [this] { Open(); }) {
    verbs_.Register(kVerbScreen, [this](std::string_view) { return relay_.Screen(); });
    verbs_.Register(kVerbType, [this](std::string_view line) { return relay_.Type(line); });
  }
  // The relay first: a viewer waiting for its line is answered at once, so
  // the channel's threads end without waiting out their bound.
  ~ServerConsole() {
    relay_.Stop();
    channel_.Stop();
  }
  ServerConsole(const ServerConsole&) = delete;
  ServerConsole& operator=(const ServerConsole&) = delete;

  ILaunchExtra& Launch() { return launch_; }
  IOutcomeSink& Sink() { return launch_; }
  IWatch& Watch() { return launch_; }

 private:
  void Open() {
    relay_.Start();
    // A name another process holds already is not joined; the console then
    // has no viewers, and the guardian guards as ever.
    channel_.Start(pipeName_, verbs_);
  }

  std::string pipeName_;
  ConsoleRelay relay_;
  ChannelVerbs verbs_;
  PipeChannelServer channel_;
  ConsoleLaunch launch_;
};

}  // namespace zn

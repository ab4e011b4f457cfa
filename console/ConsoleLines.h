#pragma once
#include <string>

#include "console/ConsoleRelay.h"
#include "guardian/ServerLines.h"

namespace zn {

// The server's console as a way to type a line into it: only while the key
// is on and the server held was launched with it.
class ConsoleLines final : public IServerLines {
 public:
  explicit ConsoleLines(ConsoleRelay& relay) : relay_(relay) {}
  bool Reaches(const sServerCFG& settings) override { return settings.Console && relay_.Attached(); }
  void Send(const std::string& line) override { relay_.Post(line); }

 private:
  ConsoleRelay& relay_;
};

}  // namespace zn

#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "guardian/Query.h"
#include "settings/ServerCFG.h"

namespace zn {

// Where the queries go: one datagram socket on the loopback interface.
class IQueryChannel {
 public:
  virtual ~IQueryChannel() = default;
  // Sends one datagram to 127.0.0.1:port; false when it could not go out.
  virtual bool Send(uint16_t port, std::string_view datagram) = 0;
  // The next datagram that has come from 127.0.0.1:port, without waiting;
  // false when none is waiting.
  virtual bool Receive(uint16_t port, std::string& datagram) = 0;
};

// Decides when a running server has stopped answering its queries.
class HangCheck {
 public:
  using Clock = std::function<uint64_t()>;  // milliseconds, never going back

  // Replies taken per tick at most: a flood of datagrams cannot hold the tick.
  static constexpr int kMaxDatagramsPerTick = 64;

  HangCheck(IQueryChannel& channel, Clock clock);

  // A server has just been launched: its grace period starts now, and its
  // silence is counted from the first query it is sent.
  void Launched();

  // One tick while the server runs: takes the replies that have arrived,
  // then either finds the server hung (true; nothing is sent) or sends the
  // next query. With the feature off nothing is sent or read.
  bool Tick(const HangSettings& settings);

 private:
  IQueryChannel& channel_;
  Clock clock_;
  InfoQuery query_;
  uint64_t launchedAt_;
  uint64_t lastHeard_;
  bool watching_ = false;
  int32_t port_ = 0;
};

}  // namespace zn

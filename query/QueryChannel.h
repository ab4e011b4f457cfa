#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/DottedQuad.h"
#include "query/Query.h"

namespace zn {

// Where the queries go: one datagram socket, to the address the server
// answers on (settings/ServerPort.h: its +ip, else the loopback interface).
class IQueryChannel {
 public:
  // Replies taken per tick at most: a flood of datagrams cannot hold the tick.
  static constexpr int kMaxDatagramsPerTick = 64;

  virtual ~IQueryChannel() = default;
  // Sends one datagram to address:port; false when it could not go out.
  virtual bool Send(Ipv4 address, uint16_t port, std::string_view datagram) = 0;
  // The next datagram that has come from address:port, without waiting;
  // false when none is waiting.
  virtual bool Receive(Ipv4 address, uint16_t port, std::string& datagram) = 0;
  // Nobody asks any more: the socket goes until the next Send. Called every
  // tick while nobody asks, so it must cost nothing on a closed channel.
  virtual void Close() = 0;
};

// What the server's replies have told so far, for a rule that needs more
// than the hang verdict (the scheduled restart's wait for an empty server).
struct ServerAnswers {
  // When the server last answered; the first query of a watch counts as an
  // answer, and so does a query that could not go out.
  uint64_t lastHeard = 0;
  // The latest whole info reply since the launch, and when it came.
  std::optional<PlayerCounts> counts;
  uint64_t countsAt = 0;
};

// The one exchange with the server that several rules read (the hang check
// owns it): a rule that wants the answers says so before the watches look,
// and reads the latest whenever it decides.
class IServerAnswers {
 public:
  virtual ~IServerAnswers() = default;
  // Another rule wants the answers this tick: the exchange goes on with the
  // owner's own feature off. Told by each rule that asks, every tick; any one
  // that wants them keeps the exchange going.
  virtual void AlsoAsk(bool ask) = 0;
  virtual const ServerAnswers& Answers() const = 0;
};

}  // namespace zn

#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "guardian/Query.h"
#include "guardian/Watch.h"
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

// Decides when a running server has stopped answering its queries: the
// watch that ends a hung server. Its exchange is the one query a tick sends,
// whoever wants the answers: the socket and the challenge are shared, never
// two requests in one tick.
class HangCheck final : public IWatch {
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
  // next query. With the feature off the server is never found hung, and
  // nothing is sent or read unless `ask` says another rule wants the answers.
  bool Tick(const HangSettings& settings, bool ask = false);

  const ServerAnswers& Answers() const { return answers_; }

  // Another rule wants the answers this tick (told before the watches look):
  // the exchange goes on with the feature off.
  void AlsoAsk(bool ask) { alsoAsk_ = ask; }

  void Started(const WatchedServer&) override { Launched(); }
  // A tick in which no watch looks (nothing runs, it is switched off, the
  // guardian is stopping) queries nothing: the socket goes.
  void Observe(const WatchedServer& server, const sServerCFG& settings) override;
  std::optional<Outcome> Look(const WatchedServer& server, const sServerCFG& settings) override;

 private:
  IQueryChannel& channel_;
  Clock clock_;
  InfoQuery query_;
  uint64_t launchedAt_;
  ServerAnswers answers_;
  bool watching_ = false;
  bool alsoAsk_ = false;
  int32_t port_ = 0;
};

}  // namespace zn

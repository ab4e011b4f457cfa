#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "query/Query.h"
#include "query/QueryChannel.h"
#include "guardian/Watch.h"
#include "settings/ServerCFG.h"

namespace zn {

// Decides when a running server has stopped answering its queries: the
// watch that ends a hung server. Its exchange is the one query a tick sends,
// whoever wants the answers: the socket and the challenge are shared, never
// two requests in one tick.
class HangCheck final : public IWatch, public IServerAnswers {
 public:
  using Clock = std::function<uint64_t()>;  // milliseconds, never going back

  static constexpr int kMaxDatagramsPerTick = IQueryChannel::kMaxDatagramsPerTick;

  HangCheck(IQueryChannel& channel, Clock clock);

  // A server has just been launched: its grace period starts now, and its
  // silence is counted from the first query it is sent.
  void Launched();

  // One tick while the server runs: takes the replies that have arrived,
  // then either finds the server hung (true; nothing is sent) or sends the
  // next query. With the feature off the server is never found hung, and
  // nothing is sent or read unless `ask` says another rule wants the answers.
  // The server is asked at address (its +ip; the loopback interface).
  bool Tick(const HangSettings& settings, bool ask = false, Ipv4 address = kLoopbackAddress);

  const ServerAnswers& Answers() const override { return answers_; }

  // Another rule wants the answers this tick (told before the watches look):
  // the exchange goes on with the feature off. Several rules may say so; one
  // that wants them is enough, and the next tick's Observe starts over (the
  // hang check comes first in the list).
  void AlsoAsk(bool ask) override { alsoAsk_ = alsoAsk_ || ask; }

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
  Ipv4 address_ = kLoopbackAddress;
  // The parameters the address was last read from, so an unchanged line is
  // not split every tick.
  std::string params_;
  Ipv4 paramsAddress_ = kLoopbackAddress;
};

}  // namespace zn

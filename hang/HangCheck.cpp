#include "hang/HangCheck.h"

#include "settings/ServerPort.h"

namespace zn {

HangCheck::HangCheck(IQueryChannel& channel, Clock clock)
    : channel_(channel), clock_(std::move(clock)), launchedAt_(clock_()) {
  answers_.lastHeard = launchedAt_;
}

void HangCheck::Launched() {
  launchedAt_ = clock_();
  watching_ = false;
  query_.Forget();
  answers_.counts.reset();
}

bool HangCheck::Tick(const HangSettings& s, bool ask, Ipv4 address) {
  if (!s.Enabled && !ask) {
    // Whoever asked last (a scheduled restart's wait) is done: no socket is
    // kept for nothing. Closing a closed channel costs nothing.
    channel_.Close();
    watching_ = false;
    return false;
  }
  const uint64_t now = clock_();
  if (!watching_ || port_ != s.QueryPort || address_ != address) {
    // The first query to this server, or to this port or address: silence
    // counts from the moment we began to ask, not from the launch.
    watching_ = true;
    port_ = s.QueryPort;
    address_ = address;
    answers_.lastHeard = now;
    answers_.counts.reset();
    query_.Forget();
  }
  const uint16_t port = static_cast<uint16_t>(port_);

  std::string datagram;
  for (int i = 0; i < kMaxDatagramsPerTick && channel_.Receive(address_, port, datagram); ++i) {
    if (!query_.Take(datagram)) continue;
    answers_.lastHeard = now;
    if (query_.LastCounts()) {
      answers_.counts = query_.LastCounts();
      answers_.countsAt = now;
    }
  }

  const bool pastGrace = now - launchedAt_ >= static_cast<uint64_t>(s.GraceSeconds) * 1000;
  const bool silent = now - answers_.lastHeard >= static_cast<uint64_t>(s.SilenceSeconds) * 1000;
  if (s.Enabled && pastGrace && silent) return true;

  // A query that never left proves nothing about the server's silence.
  if (!channel_.Send(address_, port, query_.Request())) answers_.lastHeard = now;
  return false;
}

void HangCheck::Observe(const WatchedServer& server, const sServerCFG&) {
  alsoAsk_ = false;
  if (server.running && server.switchedOn && !server.stopping) return;
  channel_.Close();
  watching_ = false;
}

std::optional<Outcome> HangCheck::Look(const WatchedServer& server, const sServerCFG& settings) {
  if (settings.ServerParams != params_) {
    params_ = settings.ServerParams;
    paramsAddress_ = ServerAddressOf(params_);
  }
  if (!Tick(settings.Hang, alsoAsk_, paramsAddress_)) return std::nullopt;
  return Outcome{.kind = Outcome::NotAnswering, .pid = server.pid, .silenceSeconds = settings.Hang.SilenceSeconds};
}

}  // namespace zn

#pragma once
#include <cstdint>

namespace zn {

// Brings the watch tick forward to the moment the server's process ends, so
// an ended server is relaunched at once instead of up to a second later. It
// only decides when an extra tick runs; what the tick does stays the tick's.
// Used on the tick's own thread, between ticks.
class EndWatch {
 public:
  // A server that ran for less than this waits for the regular tick, so one
  // that fails at start-up is still launched at most once a tick.
  static constexpr uint64_t kShortestEarlyUptimeMs = 1000;

  // The process to wait for, given the current server's (null when nothing
  // has been launched): none once this server's end has been dealt with, as
  // its handle stays signalled.
  void* Await(void* server) const { return server != settled_ ? server : nullptr; }

  // The server's end has been seen, by the wait or by a tick: it brings no
  // tick forward again, even when the relaunch that followed gave up and
  // left the ended server in place.
  void Settle(void* server) { settled_ = server; }

  // Whether an end the wait has seen runs the tick now: the server ran long
  // enough and is switched on (a switched-off server that ends stays ended).
  static bool TickNow(uint64_t uptimeMs, bool switchedOn) {
    return switchedOn && uptimeMs >= kShortestEarlyUptimeMs;
  }

  // A new server replaced the last one. Its handle may carry the value of an
  // older, closed one, which must not count as dealt with.
  void Replaced() { settled_ = nullptr; }

 private:
  void* settled_ = nullptr;
};

}  // namespace zn

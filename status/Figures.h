#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "query/Query.h"

namespace zn {

// What one guardian can tell about itself and its server: the figures behind
// /metrics, /health and /Status. Written by the guardian's outcome sink (its
// own threads) and by the endpoint's query (the endpoint's thread), read by
// the endpoint and the local channel (their threads): every call takes the
// one lock, briefly, and nothing here ever waits on anything else.

// Why the guardian's server ended or was replaced, as the series name it.
enum class RestartReason { Ended, Hung, SwitchedOff, Scheduled, TookOver, Dialog };
inline constexpr std::array<const char*, 6> kRestartReasonNames = {"ended",     "hung",      "switched_off",
                                                                   "scheduled", "took_over", "dialog"};
inline constexpr size_t kRestartReasons = kRestartReasonNames.size();
static_assert(static_cast<size_t>(RestartReason::Dialog) + 1 == kRestartReasons);

// A server's info reply older than this tells nothing about the server now.
inline constexpr uint64_t kInfoFreshMs = 3000;

struct FiguresSnapshot {
  bool running = false;
  uint32_t pid = 0;
  uint64_t uptimeMs = 0;  // since the guardian launched or took over the server
  uint64_t serverStarts = 0;
  std::array<uint64_t, kRestartReasons> restarts{};
  uint64_t launchFailures = 0;
  bool hangCheck = false;
  // The server's last info reply, while it is fresh.
  std::optional<ServerInfo> info;
  // The last restart of any reason: when (seconds since 1970) and why.
  std::optional<int64_t> lastRestartAt;
  RestartReason lastReason = RestartReason::Ended;
  // The server's last lines at the last end that carries them (it ended by
  // itself, hung or was held up by a box), oldest first; none when it keeps
  // no console log.
  std::vector<std::string> lastLines;
  // The server folder's volume, once measured (the server log's keys on).
  std::optional<uint64_t> diskFreeBytes;

  uint64_t RestartsTotal() const;
  // Running and, with the hang check on, answering.
  bool Healthy() const { return running && (!hangCheck || info.has_value()); }
};

class Figures {
 public:
  using SteadyClock = std::function<uint64_t()>;  // milliseconds, never going back
  using WallClock = std::function<int64_t()>;     // seconds since 1970

  Figures(SteadyClock steady, WallClock wall) : steady_(std::move(steady)), wall_(std::move(wall)) {}

  // A server was launched, or one already running was taken over.
  void Started(uint32_t pid, bool takenOver);
  // The server ended or was terminated for the reason; a launch follows
  // unless it was switched off. The ends that carry the server's last lines
  // replace the ones kept.
  void Stopped(RestartReason reason, const std::vector<std::string>* lastLines = nullptr);
  void DiskFree(uint64_t bytes);
  // A launch attempt failed; giving up ends all hope of a server.
  void LaunchFailed(bool gaveUp);
  void HangCheckOn(bool on);
  // The tick found no server running, whatever it was told before.
  void NotRunning();
  // An info reply from the server.
  void Heard(const ServerInfo& info);

  FiguresSnapshot Now() const;

 private:
  SteadyClock steady_;
  WallClock wall_;
  mutable std::mutex lock_;
  FiguresSnapshot s_;
  uint64_t since_ = 0;
  std::optional<ServerInfo> info_;
  uint64_t heardAt_ = 0;
};

}  // namespace zn

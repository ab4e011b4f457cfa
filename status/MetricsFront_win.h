#pragma once
#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "record/EventRecord.h"
#include "settings/SettingsKeys.h"
#include "framework/DottedQuad.h"
#include "status/Figures.h"

namespace zn {

// The status endpoint over Winsock: one thread of its own that listens,
// serves /metrics and /health, and asks the server for its info once a
// second. The host's page, /status.json and /sd are gathered (GatherStatus)
// on a thread of their own, once for every request waiting then, so a slow
// copy never holds up /metrics. Nothing of it runs, and no socket exists, until the settings name a
// port; the guardian's tick only hands over what the settings say and never
// waits for this thread.
class MetricsFront {
 public:
  // Who of the clients keeps a slot, and for how long: status/ClientSlots.h.
  // How long the thread sleeps at most when nothing wakes it. A stop or a
  // new setting wakes it at once (a datagram to its own loopback socket), so
  // an idle endpoint costs one wake a second, for the server's info query.
  static constexpr long kWakeMs = 1000;
  static constexpr uint64_t kQueryEveryMs = 1000;
  static constexpr uint64_t kBindAgainMs = 10000;
  // A gathering this young answers a further request for the host as it is:
  // several browsers refreshing cost one gathering between them.
  static constexpr uint64_t kHostFreshMs = 1000;

  // `record` writes one entry to the instance's restart record.
  MetricsFront(std::string instanceName, Figures& figures, std::function<void(const EventEntry&)> record);
  ~MetricsFront() { Stop(); }
  MetricsFront(const MetricsFront&) = delete;
  MetricsFront& operator=(const MetricsFront&) = delete;

  // From the tick, every tick: what the settings now say. Starts the thread
  // the first time a port is named.
  // The server's info is asked at queryAddress:queryPort.
  void Configure(const StatusSettings& settings, int32_t queryPort, Ipv4 queryAddress);
  // Ends the thread and closes every socket; returns once it has.
  void Stop();

 private:
  void Run();
  // Wakes the thread from its wait; harmless when it is not waiting.
  void Wake();

  const std::string instanceName_;
  Figures& figures_;
  std::function<void(const EventEntry&)> record_;
  std::mutex lock_;
  StatusSettings wanted_;
  int32_t queryPort_ = 0;
  Ipv4 queryAddress_ = kLoopbackAddress;
  std::atomic<bool> stop_{false};
  std::atomic<uint16_t> wakePort_{0};
  std::thread thread_;
};

// The address the settings text names (DottedQuad, as /sd reads it), or
// loopback when it names none: the figures stay on this host unless the
// operator clearly says otherwise.
in_addr ListenAddress(const std::string& text);

}  // namespace zn

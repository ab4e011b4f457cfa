#pragma once
// Slow clients against the status endpoint, on loopback from 127.0.0.2: ten
// that send one byte of a head that never ends each half second and connect
// again when dropped, and a flood of connections that say nothing. Runs on its own
// threads from construction to Stop (or destruction).
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace wt {

class EndpointAttack {
 public:
  explicit EndpointAttack(uint16_t port, int slowClients = 10, int floods = 2);
  ~EndpointAttack() { Stop(); }
  EndpointAttack(const EndpointAttack&) = delete;
  EndpointAttack& operator=(const EndpointAttack&) = delete;
  void Stop();

  // Connections the attackers made, and how often the slow ones were dropped.
  long Connections() const { return connections_; }
  long Drops() const { return drops_; }

 private:
  void Slow();
  void Flood();

  const uint16_t port_;
  std::atomic<bool> running_{true};
  std::atomic<long> connections_{0}, drops_{0};
  std::vector<std::thread> threads_;
};

// Requests in a loop: `each` connections from each of the addresses, every
// one asking GET path and reading the answer, again and again, until Stop.
class RequestFlood {
 public:
  RequestFlood(uint16_t port, const std::vector<uint32_t>& addresses, int each, const std::string& path = "/");
  ~RequestFlood() { Stop(); }
  RequestFlood(const RequestFlood&) = delete;
  RequestFlood& operator=(const RequestFlood&) = delete;
  void Stop();
  long Requests() const { return requests_; }

 private:
  const uint16_t port_;
  std::atomic<bool> running_{true};
  std::atomic<long> requests_{0};
  std::vector<std::thread> threads_;
};

}  // namespace wt

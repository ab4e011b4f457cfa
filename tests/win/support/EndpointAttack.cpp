#include "support/EndpointAttack.h"

#include <winsock2.h>

#include <deque>
#include <string>

#include "framework/Handle_win.h"

namespace wt {
namespace {

// A connection to the endpoint from 127.0.0.2 (or another address): the
// attack's own, as an attacker's host would have, beside the probes' 127.0.0.1.
zn::Socket ConnectFromAside(uint16_t port, uint32_t address = 0x7F000002) {
  zn::Socket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(address);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  if (!s || bind(s.get(), reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(s.get(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
    return {};
  return s;
}

}  // namespace

EndpointAttack::EndpointAttack(uint16_t port, int slowClients, int floods) : port_(port) {
  for (int i = 0; i < slowClients; ++i) threads_.emplace_back([this] { Slow(); });
  for (int i = 0; i < floods; ++i) threads_.emplace_back([this] { Flood(); });
}

void EndpointAttack::Stop() {
  running_ = false;
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
}

void EndpointAttack::Slow() {
  // A head whose header line never ends within the attack.
  const std::string head = "GET /health HTTP/1.1\r\nX-Slow: " + std::string(8000, 'a');
  while (running_) {
    zn::Socket s = ConnectFromAside(port_);
    if (!s) {
      Sleep(50);
      continue;
    }
    ++connections_;
    for (size_t i = 0; running_; i = (i + 1) % head.size()) {
      if (send(s.get(), &head[i], 1, 0) != 1) break;
      // Half a second, or until the endpoint drops it (or answers, which
      // ends the connection too).
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(s.get(), &readable);
      timeval wait{0, 500'000};
      if (select(0, &readable, nullptr, nullptr, &wait) == 1) break;
    }
    if (!running_) break;
    ++drops_;
    Sleep(20);  // back soon, but not in a loop that leaves the machine nothing else
  }
}

void EndpointAttack::Flood() {
  std::deque<zn::Socket> held;
  for (; running_; Sleep(5)) {
    zn::Socket s = ConnectFromAside(port_);
    if (!s) continue;
    ++connections_;
    // Reset when let go, so the flood leaves no loopback ports waiting.
    const linger reset{1, 0};
    setsockopt(s.get(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset), sizeof reset);
    held.push_back(std::move(s));
    if (held.size() > 16) held.pop_front();
  }
}

RequestFlood::RequestFlood(uint16_t port, const std::vector<uint32_t>& addresses, int each, const std::string& path)
    : port_(port) {
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  for (uint32_t address : addresses)
    for (int i = 0; i < each; ++i)
      threads_.emplace_back([this, address, request] {
        while (running_) {
          zn::Socket s = ConnectFromAside(port_, address);
          if (!s) {
            Sleep(20);
            continue;
          }
          ++requests_;
          DWORD timeout = 5000;
          setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
          send(s.get(), request.data(), static_cast<int>(request.size()), 0);
          char buf[4096];
          while (running_ && recv(s.get(), buf, sizeof buf, 0) > 0) {
          }
        }
      });
}

void RequestFlood::Stop() {
  running_ = false;
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
}

}  // namespace wt

#include "query/UdpQuery_win.h"

#include <ws2tcpip.h>

#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace zn {
namespace {

sockaddr_in At(Ipv4 address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(address);
  a.sin_port = htons(port);
  return a;
}

// The loopback network, 127.0.0.0/8: reached through the loopback socket.
bool OnLoopback(Ipv4 address) { return (address >> 24) == 127; }

}  // namespace

void UdpQueryChannel::Close() { socket_.reset(); }

bool UdpQueryChannel::Open(Ipv4 to) {
  // A server moved to another interface needs a socket that can reach it.
  if (socket_ && anyInterface_ != !OnLoopback(to)) socket_.reset();
  if (socket_) return true;
  if (!library_) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    library_.reset(true);
  }
  Socket s(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  if (!s) return false;
  u_long nonBlocking = 1;
  sockaddr_in local = At(OnLoopback(to) ? kLoopbackAddress : INADDR_ANY, 0);
  if (ioctlsocket(s.get(), FIONBIO, &nonBlocking) != 0 ||
      bind(s.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
    return false;
  // A query to a port nobody listens on yet (a server still loading) comes
  // back as a port-unreachable message, which Windows would otherwise turn
  // into a reset error on the next receive. Where the platform lacks the
  // switch, Receive steps over that error instead.
  BOOL report = FALSE;
  DWORD returned = 0;
  WSAIoctl(s.get(), SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
  socket_ = std::move(s);
  anyInterface_ = !OnLoopback(to);
  return true;
}

bool UdpQueryChannel::Send(Ipv4 address, uint16_t port, std::string_view datagram) {
  if (!Open(address)) return false;
  sockaddr_in to = At(address, port);
  int n = sendto(socket_.get(), datagram.data(), static_cast<int>(datagram.size()), 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to);
  return n == static_cast<int>(datagram.size());
}

bool UdpQueryChannel::Receive(Ipv4 address, uint16_t port, std::string& datagram) {
  if (!socket_) return false;
  // Bounded, like the caller's loop: each pass takes one datagram off the
  // socket, whatever it was.
  for (int pass = 0; pass < kMaxDatagramsPerTick; ++pass) {
    char buf[4096];
    sockaddr_in from{};
    int fromLen = sizeof from;
    int n = recvfrom(socket_.get(), buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n == SOCKET_ERROR) {
      int e = WSAGetLastError();
      // A datagram too long for any reply of ours, or the echo of an
      // unanswered query: drop it and look at the next.
      if (e == WSAEMSGSIZE || e == WSAECONNRESET) continue;
      return false;  // nothing waiting (WSAEWOULDBLOCK), or the socket is unusable
    }
    // Only the server's own address and port are heard; for a server on
    // the loopback network, any of its addresses, from which the system
    // may pick the reply's (all of them are this machine).
    const Ipv4 sender = ntohl(from.sin_addr.s_addr);
    if (fromLen < static_cast<int>(sizeof from) || from.sin_family != AF_INET || from.sin_port != htons(port) ||
        (sender != address && !(OnLoopback(address) && OnLoopback(sender))))
      continue;
    datagram.assign(buf, static_cast<size_t>(n));
    return true;
  }
  return false;
}

}  // namespace zn

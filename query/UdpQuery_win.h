#pragma once
#include <winsock2.h>

#include <string>
#include <string_view>

#include "framework/Handle_win.h"
#include "query/QueryChannel.h"

namespace zn {

// The query channel over one non-blocking datagram socket, bound to the
// loopback interface for a server on it and to any interface for one that
// answers on another of the host's addresses (the system picks the way
// out). The socket is made on first use, so a guardian with the feature off
// never has one, and kept until nothing asks any more (a scheduled
// restart's wait is over). No call ever waits on the network.
class UdpQueryChannel final : public IQueryChannel {
 public:
  UdpQueryChannel() = default;
  UdpQueryChannel(const UdpQueryChannel&) = delete;
  UdpQueryChannel& operator=(const UdpQueryChannel&) = delete;

  bool Send(Ipv4 address, uint16_t port, std::string_view datagram) override;
  bool Receive(Ipv4 address, uint16_t port, std::string& datagram) override;
  void Close() override;

 private:
  bool Open(Ipv4 to);

  // Declared first, so it ends after the socket: closing a socket after the
  // library's cleanup is an error.
  SocketLibrary library_;
  Socket socket_;
  bool anyInterface_ = false;  // bound to every interface, not the loopback one
};

}  // namespace zn

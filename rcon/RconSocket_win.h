#pragma once
#include <winsock2.h>

#include <memory>
#include <optional>
#include <string>

#include "framework/Handle_win.h"
#include "rcon/RconLines.h"

namespace zn {

// One exchange's UDP socket, bound to an ephemeral port of its own so no
// datagram of an earlier exchange is read as this one's answer.
class WinRconSocket final : public IRconSocket {
 public:
  bool Open(const std::string& address, uint16_t port) override;
  bool Send(std::string_view datagram) override;
  std::optional<std::string> Receive(uint32_t timeoutMs) override;

  static std::unique_ptr<IRconSocket> Make() { return std::make_unique<WinRconSocket>(); }

 private:
  SocketLibrary library_;
  Socket socket_;
  sockaddr_in to_{};
};

// The bytes of a file, read whole (the game folder's server.cfg is small).
std::optional<std::string> ReadWholeFile(const std::string& path);

}  // namespace zn

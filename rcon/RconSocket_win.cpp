#include "rcon/RconSocket_win.h"

#include <windows.h>
#include <ws2tcpip.h>

#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace zn {

bool WinRconSocket::Open(const std::string& address, uint16_t port) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  library_.reset(true);
  to_.sin_family = AF_INET;
  to_.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &to_.sin_addr) != 1) return false;
  Socket s(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  if (!s) return false;
  // A port nobody holds answers with an unreachable message, which would
  // otherwise end the receive at once as a reset.
  BOOL report = FALSE;
  DWORD returned = 0;
  WSAIoctl(s.get(), SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
  // Connected: only the server's own datagrams are taken.
  if (connect(s.get(), reinterpret_cast<sockaddr*>(&to_), sizeof to_) != 0) return false;
  socket_ = std::move(s);
  return true;
}

bool WinRconSocket::Send(std::string_view d) {
  if (!socket_) return false;
  return send(socket_.get(), d.data(), static_cast<int>(d.size()), 0) == static_cast<int>(d.size());
}

std::optional<std::string> WinRconSocket::Receive(uint32_t timeoutMs) {
  if (!socket_) return std::nullopt;
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return std::nullopt;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket_.get(), &readable);
    const ULONGLONG left = end - now;
    timeval wait{static_cast<long>(left / 1000), static_cast<long>(left % 1000) * 1000};
    if (select(0, &readable, nullptr, nullptr, &wait) <= 0) return std::nullopt;
    char buf[4096];
    const int n = recv(socket_.get(), buf, sizeof buf, 0);
    if (n >= 0) return std::string(buf, static_cast<size_t>(n));
    const int error = WSAGetLastError();
    // A reply longer than the buffer is cut, and read as malformed.
    if (error == WSAEMSGSIZE) return std::string(buf, sizeof buf);
    if (error != WSAECONNRESET) return std::nullopt;
  }
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  HANDLE opened = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return std::nullopt;
  KernelHandle f(opened);
  std::string text;
  char buf[4096];
  DWORD n = 0;
  // A config far past any real one's size is not read on.
  while (text.size() < (1u << 20) && ReadFile(f.get(), buf, sizeof buf, &n, nullptr) && n > 0) text.append(buf, n);
  return text;
}

}  // namespace zn

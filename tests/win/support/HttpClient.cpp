#include "support/HttpClient.h"

#include <ws2tcpip.h>

#include "support/WinTest.h"

namespace wt {
namespace {

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

}  // namespace

uint16_t FreeTcpPort() {
  if (!SocketsStarted()) return 0;
  zn::Socket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  // Port 0 lets the system choose a free port, which getsockname reads back.
  sockaddr_in a = Loopback(0);
  int len = sizeof a;
  if (s && bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s.get(), reinterpret_cast<sockaddr*>(&a), &len) == 0)
    return ntohs(a.sin_port);
  return 0;
}

zn::Socket ConnectLoopback(uint16_t port) {
  if (!SocketsStarted()) return {};
  zn::Socket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in a = Loopback(port);
  if (!s || connect(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return {};
  DWORD timeout = 5000;
  setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  return s;
}

std::string Exchange(uint16_t port, const std::vector<std::string>& pieces, DWORD pauseMs, DWORD timeoutMs) {
  zn::Socket s = ConnectLoopback(port);
  if (!s) return {};
  setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof timeoutMs);
  // Without this, small pieces could be held back and merged, and the pauses between them would be
  // lost on the server.
  BOOL noDelay = TRUE;
  setsockopt(s.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
  for (const std::string& piece : pieces) {
    if (pauseMs) Sleep(pauseMs);
    // A refusal may come before everything has gone: what came back counts.
    if (send(s.get(), piece.data(), static_cast<int>(piece.size()), 0) != static_cast<int>(piece.size())) break;
  }
  std::string out;
  // The deadline is checked between reads, and each read may itself wait timeoutMs, so with 5000
  // the reading can last nearly 10 seconds.
  const ULONGLONG until = GetTickCount64() + timeoutMs;
  char buf[4096];
  while (GetTickCount64() < until) {
    const int n = recv(s.get(), buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

std::string Get(uint16_t port, const std::string& path) {
  return Exchange(port, {"GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"});
}

int StatusOf(const std::string& r) {
  // 12 is the 9 characters of "HTTP/1.1 " plus three status digits.
  if (r.compare(0, 9, "HTTP/1.1 ") != 0 || r.size() < 12) return 0;
  return std::atoi(r.substr(9, 3).c_str());
}

std::string BodyOf(const std::string& r) {
  const size_t end = r.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : r.substr(end + 4);
}

std::string Sample(const std::string& metrics, const std::string& seriesStart) {
  for (size_t pos = 0; pos < metrics.size();) {
    size_t end = metrics.find('\n', pos);
    if (end == std::string::npos) end = metrics.size();
    const std::string line = metrics.substr(pos, end - pos);
    // The first line with this prefix wins, so seriesStart must be long enough to rule out longer
    // names. Cutting at the last space allows spaces inside labels.
    if (line.compare(0, seriesStart.size(), seriesStart) == 0) return line.substr(line.rfind(' ') + 1);
    pos = end + 1;
  }
  return {};
}

}  // namespace wt

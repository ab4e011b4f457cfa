#pragma once
// A plain HTTP client over loopback for the status endpoint's tests: raw
// bytes out, raw bytes back, every wait bounded.
#include <winsock2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/Handle_win.h"

namespace wt {

// A loopback TCP port nothing listens on right now.
uint16_t FreeTcpPort();

// A connection to 127.0.0.1:port; null when it is refused.
zn::Socket ConnectLoopback(uint16_t port);

// Sends the pieces, each after the pause, then reads until the other side
// closes or the time is over. Empty when nothing came back.
std::string Exchange(uint16_t port, const std::vector<std::string>& pieces, DWORD pauseMs = 0,
                     DWORD timeoutMs = 5000);
std::string Get(uint16_t port, const std::string& path);

// "HTTP/1.1 200 OK..." -> 200; 0 for anything else.
int StatusOf(const std::string& response);
std::string BodyOf(const std::string& response);
// The value of one sample line "name{labels} value" in an exposition; empty when absent.
std::string Sample(const std::string& metrics, const std::string& seriesStart);

}  // namespace wt

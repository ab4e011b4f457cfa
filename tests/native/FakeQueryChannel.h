#pragma once
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hang/HangCheck.h"

// The socket the server would answer on, in memory. With `endless` it
// always has one more datagram waiting, as under a flood; with `answer` every
// request sent gets what it returns (nothing when it returns nothing).
struct FakeQueryChannel final : zn::IQueryChannel {
  std::vector<std::pair<uint16_t, std::string>> sent;
  std::deque<std::string> inbox;
  std::string endless;
  std::function<std::string()> answer;
  int receives = 0;
  bool refuseSend = false;
  bool open = false;  // sent since the last Close

  zn::Ipv4 lastAddress = 0;  // where the last datagram went, or was looked for
  bool Send(zn::Ipv4 address, uint16_t port, std::string_view d) override {
    open = true;
    lastAddress = address;
    if (refuseSend) return false;
    sent.emplace_back(port, std::string(d));
    if (answer) {
      std::string reply = answer();
      if (!reply.empty()) inbox.push_back(std::move(reply));
    }
    return true;
  }
  bool Receive(zn::Ipv4 address, uint16_t, std::string& d) override {
    ++receives;
    lastAddress = address;
    if (!endless.empty()) {
      d = endless;
      return true;
    }
    if (inbox.empty()) return false;
    d = inbox.front();
    inbox.pop_front();
    return true;
  }
  void Close() override { open = false; }
};

// A minimal info reply: header, 'I', protocol, four strings, nine fixed bytes
// (id, players, max players, bots, ...).
inline std::string FakeInfoReply(int players, int bots) {
  std::string fixed(9, '\0');
  fixed[2] = static_cast<char>(players);
  fixed[4] = static_cast<char>(bots);
  return std::string(4, '\xFF') + "I" + std::string(1, '\x30') + std::string("s\0m\0f\0g\0", 8) + fixed;
}
inline const std::string kFakeInfoReply = FakeInfoReply(0, 0);

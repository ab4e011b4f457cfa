#pragma once
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "guardian/HangCheck.h"

// The socket the server would answer on, in memory. With `endless` it
// always has one more datagram waiting, as under a flood.
struct FakeQueryChannel final : zn::IQueryChannel {
  std::vector<std::pair<uint16_t, std::string>> sent;
  std::deque<std::string> inbox;
  std::string endless;
  int receives = 0;
  bool refuseSend = false;

  bool Send(uint16_t port, std::string_view d) override {
    if (refuseSend) return false;
    sent.emplace_back(port, std::string(d));
    return true;
  }
  bool Receive(uint16_t, std::string& d) override {
    ++receives;
    if (!endless.empty()) {
      d = endless;
      return true;
    }
    if (inbox.empty()) return false;
    d = inbox.front();
    inbox.pop_front();
    return true;
  }
};

// A minimal info reply: header, 'I', protocol, four strings, nine fixed bytes.
inline const std::string kFakeInfoReply = std::string(4, '\xFF') + "I" + std::string(1, '\x30') +
                                          std::string("s\0m\0f\0g\0", 8) + std::string(9, '\0');

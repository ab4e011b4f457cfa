#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zn {

// The game's own UDP query: an A2S_INFO request and what comes back to it.
// Datagrams are byte strings; nothing in a reply is trusted, lengths least of all.

using QueryChallenge = std::array<uint8_t, 4>;

// FF FF FF FF 54 "Source Engine Query" 00, followed by the challenge when the
// server has asked for one.
std::string BuildInfoRequest(const std::optional<QueryChallenge>& challenge = std::nullopt);

enum class ReplyKind {
  Ignored,    // too short, malformed, or not a reply to our request
  Challenge,  // FF FF FF FF 41 + 4 bytes: ask again with these bytes
  Alive,      // an info reply ('I' or the older 'm'), or a part of a split one
};

// Who is on the server, as an info reply tells it. Bots count among the
// players, so the people on it are the difference.
struct PlayerCounts {
  int players = 0;
  int bots = 0;
  // A reply claiming more bots than players is not believed to have fewer
  // than none.
  int Humans() const { return players > bots ? players - bots : 0; }
  bool operator==(const PlayerCounts&) const = default;
};

// What a whole info reply says of the server, for whoever shows it. The
// texts are the server's own bytes, in whatever code page it speaks.
struct ServerInfo {
  std::string name;
  std::string map;
  int players = 0;  // bots included
  int maxPlayers = 0;
  int bots = 0;
  PlayerCounts Counts() const { return {players, bots}; }
  bool operator==(const ServerInfo&) const = default;
};

// A whole 'I' or 'm' reply; nothing for anything else (a challenge, a part).
std::optional<ServerInfo> ParseServerInfo(std::string_view datagram);

struct QueryReply {
  ReplyKind kind = ReplyKind::Ignored;
  QueryChallenge challenge{};  // set for ReplyKind::Challenge
  // Set for a whole info reply; a part of a split one carries none. An 'm'
  // reply cut before its bot count gives its players and no bots.
  std::optional<PlayerCounts> counts;
};

QueryReply ParseQueryReply(std::string_view datagram);

// One server's side of the exchange: the challenge it last gave us, and so
// the request to send next. Holds 4 bytes however many challenges arrive.
class InfoQuery {
 public:
  // Takes one datagram; true when it shows the server alive.
  bool Take(std::string_view datagram);
  // The counts the datagram last taken carried, if it carried any.
  const std::optional<PlayerCounts>& LastCounts() const { return lastCounts_; }
  std::string Request() const { return BuildInfoRequest(challenge_); }
  // A new server process, or another port: an old challenge means nothing to it.
  void Forget() { challenge_.reset(); }

 private:
  std::optional<QueryChallenge> challenge_;
  std::optional<PlayerCounts> lastCounts_;
};

}  // namespace zn

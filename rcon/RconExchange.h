#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zn {

// The game's remote-console exchange, from the guardian's side: datagrams
// of four 0xFF bytes and a text. The client asks for a challenge; the
// server answers with a number; the command goes with that number and the
// password; the server answers 'l' and its console output.
inline constexpr char kRconHead[] = "\xFF\xFF\xFF\xFF";

// The longest challenge number taken, in digits: the game's fit 32 bits.
inline constexpr size_t kRconMaxChallengeDigits = 10;

std::string RconChallengeRequest();
// The challenge number's digits, or none when the reply is no challenge.
std::optional<std::string> ReadRconChallenge(std::string_view reply);

// Whether the password can go inside the command's quotes as it stands:
// not empty, no '"', no control byte. One that cannot is refused, never
// quoted or cut: the server would read another password.
bool RconPasswordSendable(std::string_view password);
// The command datagram; the challenge and password as checked above.
std::string RconCommandRequest(std::string_view challenge, std::string_view password, std::string_view command);

enum class RconReply {
  Output,         // the command ran; what it printed follows
  BadPassword,    // "Bad rcon_password."
  BadChallenge,   // the number was not the one handed out
  Malformed,      // no 'l' reply at all
};
RconReply ReadRconReply(std::string_view reply, std::string* output = nullptr);

// The password a game folder's server.cfg sets: the last `rcon_password`
// line's value (quoted or a word), comments and other lines passed over;
// none when no line sets one.
std::optional<std::string> RconPasswordOfCfg(std::string_view cfg);

// The address the server serves: its parameters' last "+ip" (or "-ip"),
// else loopback. Only a dotted IPv4 address counts.
std::string ServedAddressOf(std::string_view params);

}  // namespace zn

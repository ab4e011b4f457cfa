/*
 * Builds and reads the texts of the remote-console datagrams, and finds the password and the
 * address they need in a server.cfg text and a parameter string. A round starts with
 * RconChallengeRequest; the digits ReadRconChallenge takes from the answer go into
 * RconCommandRequest, and ReadRconReply sorts what comes back. The functions keep no state and
 * send nothing, so the order is the caller's to keep. RconPasswordSendable has to pass first,
 * since RconCommandRequest quotes the password unchecked.
 */
#include "rcon/RconExchange.h"

#include <vector>

#include "framework/CommandLine.h"

namespace zn {

namespace {

constexpr std::string_view kHead(kRconHead, 4);

bool HasHead(std::string_view d) { return d.substr(0, 4) == kHead; }

// A datagram's text ends at its first NUL or its last line end.
std::string_view Trimmed(std::string_view s) {
  // The NUL cut comes first: in "Bad challenge.\n\0" the line end is last only once the NUL is
  // gone.
  if (size_t nul = s.find('\0'); nul != std::string_view::npos) s = s.substr(0, nul);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsDottedAddress(std::string_view s) {
  int parts = 0;
  while (!s.empty()) {
    size_t n = 0;
    // Reading stops after four digits, so value cannot overflow; the fourth only shows that the
    // part is too long, as in "1234".
    int value = 0;
    while (n < s.size() && n < 4 && IsDigit(s[n])) value = value * 10 + (s[n++] - '0');
    if (n == 0 || n > 3 || value > 255) return false;
    ++parts;
    s.remove_prefix(n);
    if (s.empty()) break;
    if (s[0] != '.' || parts == 4) return false;
    s.remove_prefix(1);
    if (s.empty()) return false;
  }
  return parts == 4;
}

}  // namespace

std::string RconChallengeRequest() { return std::string(kHead) + "challenge rcon\n"; }

std::optional<std::string> ReadRconChallenge(std::string_view reply) {
  constexpr std::string_view kWord = "challenge rcon ";
  if (!HasHead(reply)) return std::nullopt;
  std::string_view text = Trimmed(reply.substr(4));
  if (text.substr(0, kWord.size()) != kWord) return std::nullopt;
  text.remove_prefix(kWord.size());
  if (text.empty() || text.size() > kRconMaxChallengeDigits) return std::nullopt;
  for (char c : text)
    if (!IsDigit(c)) return std::nullopt;
  return std::string(text);
}

bool RconPasswordSendable(std::string_view password) {
  if (password.empty()) return false;
  // Unsigned, so that bytes from 0x80 up are not taken for negative values below 0x20 and refused.
  for (unsigned char c : password)
    if (c == '"' || c < 0x20 || c == 0x7F) return false;
  return true;
}

std::string RconCommandRequest(std::string_view challenge, std::string_view password, std::string_view command) {
  std::string d(kHead);
  d += "rcon ";
  d += challenge;
  d += " \"";
  d += password;
  d += "\" ";
  d += command;
  return d;
}

RconReply ReadRconReply(std::string_view reply, std::string* output) {
  if (!HasHead(reply) || reply.size() < 5 || reply[4] != 'l') return RconReply::Malformed;
  const std::string_view text = Trimmed(reply.substr(5));
  if (text == "Bad rcon_password.") return RconReply::BadPassword;
  if (text == "Bad challenge.") return RconReply::BadChallenge;
  // Left untouched for every other result.
  if (output) *output = std::string(text);
  return RconReply::Output;
}

std::optional<std::string> RconPasswordOfCfg(std::string_view cfg) {
  constexpr std::string_view kName = "rcon_password";
  // Each later line overwrites it, so a last line with "" gives an empty string, not none.
  std::optional<std::string> found;
  while (!cfg.empty()) {
    size_t end = cfg.find_first_of("\r\n");
    std::string_view line = cfg.substr(0, end);
    cfg = end == std::string_view::npos ? std::string_view{} : cfg.substr(end + 1);
    if (size_t comment = line.find("//"); comment != std::string_view::npos) line = line.substr(0, comment);
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string_view::npos) continue;
    line.remove_prefix(at);
    if (line.size() <= kName.size() || line.substr(0, kName.size()) != kName) continue;
    line.remove_prefix(kName.size());
    if (line[0] != ' ' && line[0] != '\t' && line[0] != '"') continue;  // another cvar's name
    at = line.find_first_not_of(" \t");
    if (at == std::string_view::npos) continue;
    line.remove_prefix(at);
    if (line[0] == '"') {
      line.remove_prefix(1);
      // Without a closing quote, find gives npos and the rest of the line is the value.
      found = std::string(line.substr(0, line.find('"')));
    } else {
      found = std::string(line.substr(0, line.find_first_of(" \t;")));
    }
  }
  return found;
}

std::string ServedAddressOf(std::string_view params) {
  std::string address = "127.0.0.1";
  const std::vector<std::string> words = SplitCommandLine(params);
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    const std::string& w = words[i];
    // Setting bit 0x20 lowers the letters, so +IP counts too; an -ip with no dotted address after
    // it leaves the earlier choice standing.
    if (w.size() == 3 && (w[0] == '+' || w[0] == '-') && (w[1] | 0x20) == 'i' && (w[2] | 0x20) == 'p' &&
        IsDottedAddress(words[i + 1]))
      address = words[i + 1];
  }
  // A server that serves every address is reached on loopback.
  return address == "0.0.0.0" ? "127.0.0.1" : address;
}

}  // namespace zn

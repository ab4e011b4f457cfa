// Fuzz target: the readers of what the game server (its remote console's
// datagrams) and its game folder (server.cfg) hand the guardian. Beside not
// crashing, what they read must hold: a challenge is digits within the
// limit, the command built from it carries exactly the password given, and
// a password read from a config is sent only when it is sendable.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzBytes.h"

#include "rcon/RconExchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (const std::optional<std::string> number = zn::ReadRconChallenge(bytes)) {
    if (number->empty() || number->size() > zn::kRconMaxChallengeDigits) Fault("a challenge out of bounds", bytes);
    for (char c : *number)
      if (c < '0' || c > '9') Fault("a challenge that is not digits", bytes);
    const std::string request = zn::RconCommandRequest(*number, "pw", "quit");
    if (request != std::string("\xFF\xFF\xFF\xFFrcon ", 9) + *number + " \"pw\" quit") Fault("a command built otherwise", bytes);
  }
  std::string output;
  const zn::RconReply reply = zn::ReadRconReply(bytes, &output);
  if (reply == zn::RconReply::Output && output.size() + 5 > bytes.size()) Fault("output longer than the reply", bytes);
  if (const std::optional<std::string> password = zn::RconPasswordOfCfg(bytes)) {
    if (password->size() > bytes.size()) Fault("a password longer than the config", bytes);
    if (zn::RconPasswordSendable(*password)) {
      // Sent whole: the server reads back exactly this password from its quotes.
      const std::string request = zn::RconCommandRequest("1", *password, "quit");
      const size_t open = request.find('"');
      const size_t close = request.find('"', open + 1);
      if (request.substr(open + 1, close - open - 1) != *password) Fault("a password the quotes cut", bytes);
    }
  }
  (void)zn::ServedAddressOf(bytes);
  return 0;
}

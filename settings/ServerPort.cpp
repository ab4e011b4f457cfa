#include "settings/ServerPort.h"

#include <optional>
#include <string>
#include <vector>

#include "framework/CommandLine.h"

namespace zn {
namespace {

constexpr int32_t kLastPort = 65535;

int32_t PortOfWord(const std::string& word) {
  int32_t port = 0;
  size_t i = 0;
  // Stops counting once past the range, so a long run of digits cannot
  // wrap round into a port.
  for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i)
    if (port <= kLastPort) port = port * 10 + (word[i] - '0');
  return i > 0 && port >= 1 && port <= kLastPort ? port : kDefaultQueryPort;
}

// The word after the last "+<name>", else after the first "-<name>" (name
// in capitals): the server runs its "+" commands after taking its switches.
std::optional<std::string> SwitchWord(std::string_view serverParams, std::string_view name) {
  const std::vector<std::string> args = SplitCommandLine(serverParams);
  const std::string* minus = nullptr;
  const std::string* plus = nullptr;
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    const std::string word = AsciiUpper(args[i]);
    if (word.size() != name.size() + 1 || word.compare(1, std::string::npos, name) != 0) continue;
    if (word[0] == '-' && !minus) minus = &args[i + 1];
    if (word[0] == '+') plus = &args[i + 1];
  }
  if (plus) return *plus;
  if (minus) return *minus;
  return std::nullopt;
}

}  // namespace

int32_t ServerPortOf(std::string_view serverParams) {
  const std::optional<std::string> word = SwitchWord(serverParams, "PORT");
  return word ? PortOfWord(*word) : kDefaultQueryPort;
}

Ipv4 ServerAddressOf(std::string_view serverParams) {
  const std::optional<std::string> word = SwitchWord(serverParams, "IP");
  const std::optional<std::array<uint8_t, 4>> quad = word ? DottedQuad(*word) : std::nullopt;
  if (!quad || AddressOf(*quad) == 0) return kLoopbackAddress;
  return AddressOf(*quad);
}

std::string GameFolderOf(const std::string& params) {
  const std::vector<std::string> words = SplitCommandLine(params);
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    if (AsciiUpper(words[i]) != "-GAME") continue;
    const std::string& game = words[i + 1];
    if (game.empty() || game == "." || game == ".." || game.find_first_of("\\/:") != std::string::npos) return {};
    return game;
  }
  return "valve";
}

}  // namespace zn

#include "settings/ServerPort.h"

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

}  // namespace

int32_t ServerPortOf(std::string_view serverParams) {
  const std::vector<std::string> args = SplitCommandLine(serverParams);
  const std::string* minus = nullptr;
  const std::string* plus = nullptr;
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    const std::string name = AsciiUpper(args[i]);
    if (name == "-PORT" && !minus) minus = &args[i + 1];
    if (name == "+PORT") plus = &args[i + 1];
  }
  if (plus) return PortOfWord(*plus);
  if (minus) return PortOfWord(*minus);
  return kDefaultQueryPort;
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

#pragma once
// A second implementation of the argument rule, written from the rule itself
// as a byte-at-a-time state machine (framework/CommandLine.cpp scans runs). The
// fuzzer holds the two against each other.
#include <string>
#include <string_view>
#include <vector>

namespace model {

// Runs of bytes 1 to 32 separate arguments; a double quote anywhere in an
// argument switches grouping on or off and is dropped; nothing escapes it.
// The command line is the platform's zero-terminated text, so a zero byte
// ends it.
inline std::vector<std::string> Split(std::string_view line) {
  std::vector<std::string> args;
  bool inArg = false, grouped = false;
  for (char ch : line) {
    unsigned char b = static_cast<unsigned char>(ch);
    if (b == 0) break;
    bool separator = b <= 32;
    if (separator && !grouped) {
      inArg = false;
      continue;
    }
    if (!inArg) {
      args.emplace_back();
      inArg = true;
    }
    if (ch == '"')
      grouped = !grouped;
    else
      args.back() += ch;
  }
  return args;
}

// Argument 0 comes from the system, not from the command line: the
// program's own token is dropped.
inline std::vector<std::string> Params(std::string_view line) {
  std::vector<std::string> all = Split(line);
  if (!all.empty()) all.erase(all.begin());
  return all;
}

inline std::string Upper(std::string s) {
  for (char& c : s)
    if ('a' <= c && c <= 'z') c = static_cast<char>(c & ~0x20);
  return s;
}

enum class Mode { Service, Install, Uninstall, Status, Interactive, Console, Check, Update };

// The dispatch in its order of tests: exactly one argument equal to
// "/Start_Service" byte for byte; else the first argument upper-cased against
// "/INSTALL", then "/UNINSTALL", then "/STATUS", then "/CONSOLE" (the viewer);
// else the window.
inline Mode Choose(const std::vector<std::string>& params) {
  if (params.size() == 1 && params[0] == "/Start_Service") return Mode::Service;
  if (params.empty()) return Mode::Interactive;
  std::string first = Upper(params[0]);
  if (first == "/INSTALL") return Mode::Install;
  if (first == "/UNINSTALL") return Mode::Uninstall;
  if (first == "/STATUS") return Mode::Status;
  if (first == "/CONSOLE") return Mode::Console;
  if (first == "/CHECK") return Mode::Check;
  if (first == "/UPDATE") return Mode::Update;
  return Mode::Interactive;
}

}  // namespace model

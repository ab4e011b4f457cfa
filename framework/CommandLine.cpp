/*
 * Cuts a command line into arguments byte by byte. SplitCommandLine builds the list and ParamsOf
 * drops its first entry, while ArgumentsText steps over the first argument by the same rules and
 * returns the rest as a view into the caller's text, which must outlive it.
 */
#include "framework/CommandLine.h"

namespace zn {
namespace {

bool IsSeparator(char c) {
  auto b = static_cast<unsigned char>(c);
  return b >= 1 && b <= 32;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (true) {
    while (i < s.size() && IsSeparator(s[i])) ++i;
    if (i >= s.size() || s[i] == '\0') break;
    std::string arg;
    bool quoted = false;
    // A separator inside quotes is kept: a"b c"d e gives "ab cd" and "e". A bare pair of quotes
    // gives an empty argument, and an unclosed quote runs to the end or a zero byte.
    while (i < s.size() && s[i] != '\0' && (quoted || !IsSeparator(s[i]))) {
      if (s[i] == '"')
        quoted = !quoted;
      else
        arg.push_back(s[i]);
      ++i;
    }
    out.push_back(std::move(arg));
  }
  return out;
}

std::vector<std::string> ParamsOf(std::string_view commandLine) {
  std::vector<std::string> all = SplitCommandLine(commandLine);
  if (all.empty()) return all;
  return std::vector<std::string>(all.begin() + 1, all.end());
}

std::string_view ArgumentsText(std::string_view s) {
  // The same walk as the splitter's over its first argument.
  size_t i = 0;
  while (i < s.size() && IsSeparator(s[i])) ++i;
  bool quoted = false;
  while (i < s.size() && s[i] != '\0' && (quoted || !IsSeparator(s[i]))) {
    if (s[i] == '"') quoted = !quoted;
    ++i;
  }
  while (i < s.size() && IsSeparator(s[i])) ++i;
  return s.substr(i);
}

std::string AsciiUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace zn

#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zn {

// The usage help: 31 lines, each kept at the width it is stored with. The
// width counts bytes, so a double-byte character counts 2.
struct HelpLineForm {
  const char* text;  // without its padding
  size_t width;      // stored length
  char fill;         // padding byte: a blank, or '-' for the rule lines
};

// Lines 1 to 30; line 31 names the forum and is made from the build's address.
extern const HelpLineForm kHelpLineForms[30];
inline constexpr size_t kHelpLineCount = 31;

// The process-wide help list. Constant-initialised, so it exists before any
// object; the window's construction fills it.
extern std::vector<std::string> HelpLines;

// Appends lines 1 to 31 in order, padded; line 31 from the forum address.
void AppendHelpLines(std::vector<std::string>& lines, std::string_view forumUrl);

// The help box text: every line followed by CR LF, the last one included.
std::string JoinHelpText(const std::vector<std::string>& lines);

}  // namespace zn

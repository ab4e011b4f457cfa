#include "serverlog/LogTail.h"

namespace zn {
namespace {

bool LeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// The line without a double-byte character whose second byte is missing.
std::string_view WholeCharacters(std::string_view line) {
  size_t i = 0;
  while (i < line.size()) {
    if (!LeadByte(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    if (i + 1 >= line.size()) return line.substr(0, i);
    i += 2;
  }
  return line;
}

// Where the first whole line (or, lacking a line break, the first sure
// character boundary) of a piece begins; npos when there is none.
size_t FirstBoundary(std::string_view piece) {
  const size_t newline = piece.find('\n');
  if (newline != std::string_view::npos) return newline + 1;
  for (size_t i = 0; i < piece.size(); ++i)
    if (static_cast<unsigned char>(piece[i]) < 0x40) return i + 1;
  return std::string_view::npos;
}

}  // namespace

std::vector<std::string> TailLines(std::string_view end, bool fromStart, size_t maxLines) {
  if (!fromStart) {
    const size_t at = FirstBoundary(end);
    if (at == std::string_view::npos) return {};
    end.remove_prefix(at);
  }
  std::vector<std::string_view> lines;
  while (!end.empty()) {
    const size_t newline = end.find('\n');
    std::string_view line = end.substr(0, newline);
    end.remove_prefix(newline == std::string_view::npos ? end.size() : newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Whole lines begin at a character boundary, so a cut is found by
    // walking the line from its start.
    line = WholeCharacters(line);
    if (!line.empty()) lines.push_back(line);
  }
  const size_t first = lines.size() > maxLines ? lines.size() - maxLines : 0;
  return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end());
}

}  // namespace zn

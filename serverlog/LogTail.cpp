#include "serverlog/LogTail.h"

namespace zn {
namespace {

bool LeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// The line with every broken double-byte character left out: a first byte
// whose second is missing (the server killed mid-write) or is none GBK has
// (below 0x40, a line break's or a blank's), and the carriage returns that
// end it.
std::string WholeCharacters(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(line[i]);
    if (!LeadByte(b)) {
      out += line[i];
    } else if (i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) >= 0x40) {
      out.append(line.substr(i, 2));
      ++i;
    }
  }
  while (!out.empty() && out.back() == '\r') out.pop_back();
  return out;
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
  std::vector<std::string_view> raw;
  while (!end.empty()) {
    const size_t newline = end.find('\n');
    raw.push_back(end.substr(0, newline));
    end.remove_prefix(newline == std::string_view::npos ? end.size() : newline + 1);
  }
  std::vector<std::string> lines;
  // From the end, so a long piece is cleaned only as far as it is kept.
  for (auto it = raw.rbegin(); it != raw.rend() && lines.size() < maxLines; ++it) {
    // Whole lines begin at a character boundary, so a cut is found by
    // walking the line from its start.
    std::string line = WholeCharacters(*it);
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return {lines.rbegin(), lines.rend()};
}

}  // namespace zn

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

// The length of the UTF-8 sequence a lead byte opens and the range its
// second byte must fall in (the narrower ones refuse overlong forms,
// surrogates and code points past U+10FFFF); 0 for a byte that opens none.
struct Opening {
  size_t length;
  unsigned char low, high;
};
Opening OpeningOf(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

std::string WithoutCarriageReturns(std::string_view line) {
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return std::string(line);
}

}  // namespace

std::optional<size_t> Utf8Length(std::string_view line) {
  bool beyondAscii = false;
  for (size_t i = 0; i < line.size();) {
    const unsigned char b = static_cast<unsigned char>(line[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    const Opening o = OpeningOf(b);
    if (o.length == 0) return std::nullopt;
    size_t n = 1;
    for (; n < o.length && i + n < line.size(); ++n) {
      const unsigned char c = static_cast<unsigned char>(line[i + n]);
      if (n == 1 ? (c < o.low || c > o.high) : (c < 0x80 || c > 0xBF)) return std::nullopt;
    }
    if (n < o.length) return beyondAscii ? std::optional<size_t>(i) : std::nullopt;  // cut short at the end
    beyondAscii = true;
    i += n;
  }
  return beyondAscii ? std::optional<size_t>(line.size()) : std::nullopt;
}

std::vector<std::string> TailLines(std::string_view end, bool fromStart, const FromUtf8Fn& fromUtf8,
                                   size_t maxLines) {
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
    const std::optional<size_t> utf8 = Utf8Length(*it);
    std::string line = utf8 ? WithoutCarriageReturns(fromUtf8(WithoutCarriageReturns(it->substr(0, *utf8))))
                            : WholeCharacters(*it);
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return {lines.rbegin(), lines.rend()};
}

}  // namespace zn

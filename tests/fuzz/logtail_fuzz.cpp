// Fuzz target: the reader of the server log's last lines, over any bytes a
// log's end may hold. The first byte says whether the piece starts at the
// file's beginning; the rest is the piece. Whatever comes in, the lines come
// out as the rule promises them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <optional>

#include "serverlog/LogTail.h"

namespace {

[[noreturn]] void Broken(const char* what, const std::string& line) {
  std::fprintf(stderr, "%s: \"%s\" (%zu bytes)\n", what, line.c_str(), line.size());
  std::abort();
}

bool Lead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// The platform's conversion stood in for: what it is given must be whole
// UTF-8 beyond ASCII; each character beyond ASCII comes out as one GBK
// character, as the platform's tables give one (or '?') for each.
std::string StandInFromUtf8(std::string_view utf8) {
  const std::optional<size_t> whole = zn::Utf8Length(utf8);
  if (!whole || *whole != utf8.size()) Broken("the conversion given no whole UTF-8", std::string(utf8));
  std::string out;
  for (unsigned char c : utf8) {
    if (c < 0x80) out += static_cast<char>(c);
    else if (c >= 0xC0) out += "\xD6\xD0";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool fromStart = data[0] & 1;
  const std::string_view piece(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<std::string> lines = zn::TailLines(piece, fromStart, StandInFromUtf8);
  if (lines.size() > zn::kTailLines) Broken("too many lines", lines.back());
  size_t bytes = 0;
  for (const std::string& line : lines) {
    if (line.empty()) Broken("an empty line", line);
    if (line.find('\n') != std::string::npos) Broken("a line break inside a line", line);
    if (line.back() == '\r') Broken("a carriage return left at the end", line);
    // Walked from its start, every double-byte character is whole and one
    // GBK has.
    for (size_t i = 0; i < line.size(); ++i) {
      if (!Lead(static_cast<unsigned char>(line[i]))) continue;
      if (i + 1 >= line.size() || static_cast<unsigned char>(line[i + 1]) < 0x40) Broken("a broken character", line);
      ++i;
    }
    bytes += line.size();
  }
  if (bytes > piece.size()) Broken("more bytes than came in", lines.front());
  // A whole piece of one line of UTF-8 comes back as that line's characters.
  if (fromStart && piece.find('\n') == std::string_view::npos) {
    const std::optional<size_t> utf8 = zn::Utf8Length(piece);
    if (utf8 && *utf8 == piece.size() && piece.find('\r') == std::string_view::npos) {
      const std::string read = StandInFromUtf8(piece);
      if (lines.size() != 1 || lines[0] != read) Broken("a UTF-8 line not read as UTF-8", std::string(piece));
    }
  }
  // A piece of plain whole lines comes back as its last lines, unchanged.
  bool plain = fromStart && !piece.empty() && piece.back() == '\n';
  for (char c : piece) plain = plain && c != '\r' && static_cast<unsigned char>(c) < 0x80;
  if (plain) {
    std::string_view rest = piece;
    while (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
    const size_t lastBreak = rest.rfind('\n');
    const std::string_view last = rest.substr(lastBreak == std::string_view::npos ? 0 : lastBreak + 1);
    if (!last.empty() && (lines.empty() || lines.back() != last)) Broken("the last line lost", std::string(last));
  }
  return 0;
}

#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zn {

// The last lines of the server's console log, for an end the guardian did
// not cause: what the server said just before it died.

// At most this much of the file's end is read, and at most this many lines
// kept from it.
inline constexpr size_t kTailBytes = 4096;
inline constexpr size_t kTailLines = 20;

// The non-empty lines of `end`, the last bytes of a file (all of it when
// `fromStart`), oldest first, at most maxLines of them. A piece that does
// not begin at the file's start begins inside a line, perhaps inside a
// double-byte character: it is cut after its first line break, or, in a
// line longer than the piece, after its first byte below 0x40 (which GBK
// never uses inside a character); a piece with neither gives nothing. A
// double-byte character cut short (the server killed mid-write) or broken
// is left out, and so are the carriage returns before a line break.
std::vector<std::string> TailLines(std::string_view end, bool fromStart, size_t maxLines = kTailLines);

}  // namespace zn

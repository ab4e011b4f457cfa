#pragma once
#include <cstddef>
#include <functional>
#include <optional>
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
//
// A server's own texts may be in either encoding, and a current client
// sends its player's name in UTF-8: a line that is UTF-8 (holding more than
// ASCII, every sequence whole, shortest and a character's, but for one cut
// short at its very end, which is left out) is read as UTF-8 and handed
// through `fromUtf8` into the program's code page; any other line is GBK.
// GBK text that happens to be valid UTF-8 cannot be told from it and is
// read as UTF-8; pure ASCII is both and stays as it is.
using FromUtf8Fn = std::function<std::string(std::string_view utf8)>;
std::vector<std::string> TailLines(std::string_view end, bool fromStart, const FromUtf8Fn& fromUtf8,
                                   size_t maxLines = kTailLines);

// The length of the line's UTF-8 text, a sequence cut short at its end left
// out; none when the line is no UTF-8 (or is plain ASCII).
std::optional<size_t> Utf8Length(std::string_view line);

}  // namespace zn

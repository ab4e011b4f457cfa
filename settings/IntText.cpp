/*
 * Turns text into 32-bit integers and back. Malformed or out-of-range text parses to no value,
 * which StrToIntDef replaces with the caller's default. Hexadecimal spans the unsigned 32-bit
 * range, decimal the signed one.
 */
#include "settings/IntText.h"

namespace zn {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<int32_t> ParseIntText(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  std::string_view rest = s.substr(i);
  if (rest.empty()) return std::nullopt;

  size_t hexStart = 0;
  if (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')
    hexStart = 1;
  else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
    hexStart = 2;

  if (hexStart != 0) {
    std::string_view digits = rest.substr(hexStart);
    if (digits.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
      int d = HexDigit(c);
      if (d < 0) return std::nullopt;
      value = value * 16 + static_cast<uint64_t>(d);
      // Checked after each digit, so the 64-bit value cannot wrap however long the text is.
      if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    // The bit pattern is kept: $FFFFFFFF gives -1.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
  }

  bool negative = false;
  if (rest[0] == '+' || rest[0] == '-') {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Lets 2147483648 through, one past INT32_MAX, because with a minus sign it is INT32_MIN;
    // without one the range check below rejects it.
    if (value > 2147483648ll) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(value);
}

int32_t StrToIntDef(std::string_view text, int32_t def) {
  return ParseIntText(text).value_or(def);
}

std::string RewriteHexPrefix(std::string text) {
  // For example, "0x1F" becomes "$1F", which ParseIntText reads as 31.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.replace(0, 2, "$");
  return text;
}

std::string IntToStr(int32_t value) { return std::to_string(value); }

}  // namespace zn

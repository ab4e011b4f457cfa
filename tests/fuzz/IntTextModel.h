#pragma once
// A second implementation of the integer-text rule, written from the rule
// itself and on purpose unlike settings/IntText.cpp: it never accumulates a
// number until it knows the digits fit, deciding range by digit count and
// string comparison instead. The fuzzer holds the two against each other.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace model {

inline bool IsDec(char c) { return c >= '0' && c <= '9'; }
inline bool IsHex(char c) { return IsDec(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline uint32_t HexValue(char c) {
  return IsDec(c) ? uint32_t(c - '0') : uint32_t((c | 0x20) - 'a' + 10);
}

inline std::string_view DropLeadingZeros(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

// Leading spaces (not tabs) are skipped; then either an optionally signed
// decimal, or a hexadecimal number after $, x, X, 0x or 0X with no sign.
// Nothing may follow the number, not even blanks.
inline std::optional<int32_t> IntText(std::string_view text) {
  std::string_view s = text.substr(std::min(text.find_first_not_of(' '), text.size()));

  std::string_view hex;
  bool isHex = false;
  if (s.starts_with("0x") || s.starts_with("0X")) {
    hex = s.substr(2);
    isHex = true;
  } else if (s.starts_with("$") || s.starts_with("x") || s.starts_with("X")) {
    hex = s.substr(1);
    isHex = true;
  }
  if (isHex) {
    // A prefix without digits, or anything but hex digits after it, is invalid.
    if (hex.empty()) return std::nullopt;
    for (char c : hex)
      if (!IsHex(c)) return std::nullopt;
    hex = DropLeadingZeros(hex);
    if (hex.size() > 8) return std::nullopt;  // above FFFFFFFF
    uint32_t pattern = 0;
    for (char c : hex) pattern = (pattern << 4) | HexValue(c);
    return static_cast<int32_t>(pattern);  // the 32-bit pattern: $FFFFFFFF is -1
  }

  bool negative = false;
  if (s.starts_with("+") || s.starts_with("-")) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (!IsDec(c)) return std::nullopt;  // trailing blanks included
  std::string_view digits = DropLeadingZeros(s);
  // Range by comparison of the digit strings: 2147483647 and 2147483648.
  const std::string_view limit = negative ? "2147483648" : "2147483647";
  if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit)) return std::nullopt;
  int64_t magnitude = 0;
  for (char c : digits) magnitude = magnitude * 10 + (c - '0');
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// Values read from the file: a text longer than two characters that begins
// with 0x or 0X is rewritten to begin with $ first.
inline std::string FileRewrite(std::string_view text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return "$" + std::string(text.substr(2));
  return std::string(text);
}

// The file's numbers first get GBK's full-width digits (0xA3 0xB0 to 0xB9),
// colon, comma and hyphen (0xA3 0xBA, 0xAC, 0xAD) as ASCII, walked by
// character: a lead byte (0x81 to 0xFE) with a byte after it is one.
inline std::string AsciiForms(std::string_view t) {
  std::string out;
  for (size_t i = 0; i < t.size();) {
    const auto b = static_cast<unsigned char>(t[i]);
    if (b < 0x81 || b > 0xFE || i + 1 == t.size()) {
      out += t[i++];
      continue;
    }
    const auto c = static_cast<unsigned char>(t[i + 1]);
    if (b == 0xA3 && c >= 0xB0 && c <= 0xB9)
      out += static_cast<char>('0' + (c - 0xB0));
    else if (b == 0xA3 && c == 0xBA)
      out += ':';
    else if (b == 0xA3 && c == 0xAC)
      out += ',';
    else if (b == 0xA3 && c == 0xAD)
      out += '-';
    else
      out.append(t.substr(i, 2));
    i += 2;
  }
  return out;
}

// Integers are written as plain signed decimal: a minus sign when negative,
// no leading zeros or blanks.
inline std::string Decimal(int32_t value) {
  if (value == 0) return "0";
  int64_t v = value;
  bool negative = v < 0;
  if (negative) v = -v;
  std::string digits;
  for (; v > 0; v /= 10) digits.insert(digits.begin(), char('0' + v % 10));
  return negative ? "-" + digits : digits;
}

}  // namespace model

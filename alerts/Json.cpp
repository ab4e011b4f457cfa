#include "alerts/Json.h"

#include <cstdio>

namespace zn {
namespace {

constexpr char kEllipsis[] = "\xE2\x80\xA6";  // U+2026 in UTF-8

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The value after "name": skipped to, or npos.
size_t ValueAt(std::string_view json, std::string_view name) {
  // Appended, not concatenated: GCC 12 warns falsely about "\"" + text.
  std::string quoted(1, '"');
  quoted.append(name);
  quoted += '"';
  // In {"msg":"code","code":0} a search for code first meets the value, which a comma follows, and
  // moves on to the name.
  for (size_t at = json.find(quoted); at != std::string_view::npos; at = json.find(quoted, at + 1)) {
    size_t i = at + quoted.size();
    while (i < json.size() && (json[i] == ' ' || json[i] == '\t' || json[i] == '\r' || json[i] == '\n')) ++i;
    if (i >= json.size() || json[i] != ':') continue;  // a string value that reads like the name
    ++i;
    while (i < json.size() && (json[i] == ' ' || json[i] == '\t' || json[i] == '\r' || json[i] == '\n')) ++i;
    return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::string CutUtf8(std::string_view s, size_t maxBytes) {
  if (s.size() <= maxBytes) return std::string(s);
  // With maxBytes 10 the text keeps at most 7 bytes, leaving 3 for the ellipsis; below 3 the
  // result is empty.
  const size_t room = maxBytes >= sizeof kEllipsis - 1 ? maxBytes - (sizeof kEllipsis - 1) : 0;
  // s[end] is the first byte dropped. While it is a continuation byte the cut would split a
  // character, so end moves back to the lead byte.
  size_t end = room;
  while (end > 0 && IsContinuation(static_cast<unsigned char>(s[end]))) --end;
  std::string out(s.substr(0, end));
  if (maxBytes >= sizeof kEllipsis - 1) out += kEllipsis;
  return out;
}

std::string UrlEncode(std::string_view s) {
  std::string out;
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += ch;
    } else {
      char buf[4];
      snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::optional<int64_t> JsonNumberField(std::string_view json, std::string_view name) {
  size_t i = ValueAt(json, name);
  if (i == std::string_view::npos) return std::nullopt;
  const bool negative = i < json.size() && json[i] == '-';
  if (negative) ++i;
  if (i >= json.size() || json[i] < '0' || json[i] > '9') return std::nullopt;
  int64_t v = 0;
  for (; i < json.size() && json[i] >= '0' && json[i] <= '9'; ++i) {
    // Checked before the step, so that v * 10 + 9 still fits; a number too large gives nothing
    // instead of overflowing.
    if (v > (INT64_MAX - 9) / 10) return std::nullopt;
    v = v * 10 + (json[i] - '0');
  }
  return negative ? -v : v;
}

std::optional<std::string> JsonStringField(std::string_view json, std::string_view name) {
  size_t i = ValueAt(json, name);
  // npos, or a reply that ends right after the colon.
  if (i >= json.size() || json[i] != '"') return std::nullopt;
  std::string out;
  for (++i; i < json.size() && json[i] != '"'; ++i) {
    if (json[i] != '\\' || i + 1 >= json.size()) {
      out += json[i];
      continue;
    }
    const char e = json[++i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        // Only what a robot's ASCII message needs; another character
        // stands as "?".
        unsigned v = 0;
        if (i + 4 < json.size() && sscanf(std::string(json.substr(i + 1, 4)).c_str(), "%4x", &v) == 1) i += 4;
        out += v > 0 && v < 0x80 ? static_cast<char>(v) : '?';
        break;
      }
      default: out += e;
    }
  }
  return out;
}

}  // namespace zn

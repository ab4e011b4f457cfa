#include "status/HostHeader.h"

#include "framework/AnsiText.h"
#include "status/AddressText.h"

namespace zn {
namespace {

// Letters, digits, the hyphen, the dot, and the underscore some computers'
// names carry; nothing a browser would send for a name it looked up.
bool NameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

bool Port(std::string_view text) {
  if (text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= 65535;
}

// A name is the same with the root's dot at its end; no name is empty.
bool SameName(std::string_view a, std::string_view b) {
  if (!a.empty() && a.back() == '.') a.remove_suffix(1);
  if (!b.empty() && b.back() == '.') b.remove_suffix(1);
  return !a.empty() && SameAsciiLetters(a, b);
}

}  // namespace

bool HostFieldName(std::string_view name) { return SameAsciiLetters(name, "host"); }

std::optional<std::string> HostOfHeader(std::string_view value) {
  std::string_view host;
  std::string_view rest;
  if (!value.empty() && value[0] == '[') {
    const size_t close = value.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = value.substr(1, close - 1);
    rest = value.substr(close + 1);
    if (!Ipv6Literal(host)) return std::nullopt;
  } else {
    const size_t colon = value.find(':');
    host = value.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : value.substr(colon);
    if (host.size() > kMaxHostName + (!host.empty() && host.back() == '.')) return std::nullopt;
    for (char c : host)
      if (!NameCharacter(c)) return std::nullopt;
  }
  // The port is not compared: a forwarded port names this endpoint as well.
  if (!rest.empty() && (rest[0] != ':' || !Port(rest.substr(1)))) return std::nullopt;
  return std::string(host);
}

bool HostServed(std::string_view host, const std::vector<std::string>& ownNames) {
  // Only a name can be pointed elsewhere; a page at an address is that
  // address's own.
  if (DottedQuad(host) || Ipv6Literal(host)) return true;
  if (SameName(host, "localhost")) return true;
  for (const std::string& own : ownNames)
    if (SameName(host, own)) return true;
  return false;
}

}  // namespace zn

#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zn {

// The one reading of a dotted address, for every rule that takes one from
// text the operator wrote (the endpoint's address, the server's own +ip).
// Four decimal parts of 0-255 and nothing else. A leading zero is refused:
// some readers take it for octal, so the same text would mean two addresses.
std::optional<std::array<uint8_t, 4>> DottedQuad(std::string_view text);

// An IPv4 address as a number, the first part in the highest byte (the
// platform's host order for 127.0.0.1 is 0x7F000001).
using Ipv4 = uint32_t;
inline constexpr Ipv4 kLoopbackAddress = 0x7F000001;
inline constexpr Ipv4 AddressOf(const std::array<uint8_t, 4>& q) {
  return (Ipv4{q[0]} << 24) | (Ipv4{q[1]} << 16) | (Ipv4{q[2]} << 8) | Ipv4{q[3]};
}
// "127.0.0.2", as DottedQuad reads it back.
std::string AddressText(Ipv4 address);

}  // namespace zn

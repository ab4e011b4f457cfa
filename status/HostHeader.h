#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zn {

// Which names the status endpoint answers to. A page from anywhere, opened
// in a browser on this computer, can point its own name at this computer's
// address (DNS rebinding) and then read the endpoint as its own origin; the
// browser still sends the page's name as the Host, so only names that can
// mean nothing but this computer are answered.

// The longest name DNS carries, without the root's dot.
inline constexpr size_t kMaxHostName = 253;

// Whether a header's name is Host's: in any case.
bool HostFieldName(std::string_view name);

// The host a Host header's value (without the spaces around it) names: a
// name, a dotted quad or an IPv6 literal, without its brackets and port.
// Nothing for a value the standard does not allow: a bracket that is not an
// IPv6 literal, a port that is not a number, a character no name has, a
// name longer than DNS carries.
std::optional<std::string> HostOfHeader(std::string_view value);

// An address (v4 or v6), localhost, or one of this computer's own names
// (ownNames: its NetBIOS, DNS and fully qualified names), in any case; a
// name may end in the root's dot. Empty names among ownNames match nothing.
bool HostServed(std::string_view host, const std::vector<std::string>& ownNames);

}  // namespace zn

#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/DottedQuad.h"

namespace zn {

// The one reading of an address as text, for what the endpoint binds, what
// /sd tells Prometheus to scrape and which Host a request may name: where
// two readings differ, the list could name an address the endpoint never
// bound.

// An IPv6 address as text: up to eight groups of one to four hex digits, one
// "::" for a run of zero groups, optionally a dotted quad for the last two;
// no brackets, no zone.
bool Ipv6Literal(std::string_view text);

}  // namespace zn

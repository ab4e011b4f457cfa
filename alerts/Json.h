#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/JsonText.h"

namespace zn {

// The little JSON and URL text the requests need. Everything here is UTF-8.

// At most maxBytes of the text, cut before a character, never inside one;
// a text that had to be cut ends in "…" (within the limit).
std::string CutUtf8(std::string_view utf8, size_t maxBytes);

// Every byte but the unreserved ones (A-Z a-z 0-9 - _ . ~) as %XX.
std::string UrlEncode(std::string_view text);

// A reply's number or string field, looked for by its name anywhere in the
// reply (the robots' replies are flat). Nothing when the name is absent or
// its value has another type.
std::optional<int64_t> JsonNumberField(std::string_view json, std::string_view name);
std::optional<std::string> JsonStringField(std::string_view json, std::string_view name);

}  // namespace zn

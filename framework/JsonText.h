#pragma once
#include <string>
#include <string_view>

namespace zn {

// The inside of a JSON string: quotes, backslashes and control characters
// escaped (a line break as \n, which robots and readers alike show as one),
// every other byte as it is. Everything here is UTF-8.
std::string JsonEscape(std::string_view utf8);

// The same, in its quotes: a JSON string value.
inline std::string JsonQuoted(std::string_view utf8) { return '"' + JsonEscape(utf8) + '"'; }

}  // namespace zn

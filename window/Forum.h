#pragma once
#include <string>
#include <string_view>

namespace zn {

// The web forum the window's bottom line opens and the help text names. The
// address is a setting of the build (CMake cache variable ZN_FORUM_URL).
std::string_view ForumUrl();

// The host part of an address: after "scheme://", up to the first "/", ":",
// "?" or "#". Empty when the address has no "://".
constexpr std::string_view HostOf(std::string_view url) {
  size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  std::string_view rest = url.substr(scheme + 3);
  return rest.substr(0, rest.find_first_of("/:?#"));
}

// Help line 31 ("Welcome to " HOST " !") has 64 bytes, so the host has 51.
inline constexpr size_t kMaxForumHost = 64 - (sizeof "Welcome to " - 1) - (sizeof " !" - 1);

// The host in capitals, as both texts show it.
std::string ForumHostCaps(std::string_view url);

// The bottom line of the window: "Welcome to " HOST " ！".
std::string BottomLine(std::string_view url);

}  // namespace zn

/*
 * Hands out the build's forum address and derives the two host texts from it, refusing at compile
 * time an address they could not use.
 */
#include "window/Forum.h"

#ifndef ZN_FORUM_URL
#error "ZN_FORUM_URL comes from the build (CMake cache variable of the same name)"
#endif

namespace zn {

static_assert(!HostOf(ZN_FORUM_URL).empty(), "ZN_FORUM_URL names no host");
static_assert(HostOf(ZN_FORUM_URL).size() <= kMaxForumHost, "ZN_FORUM_URL: host too long for help line 31");

std::string_view ForumUrl() { return ZN_FORUM_URL; }

std::string ForumHostCaps(std::string_view url) {
  std::string host(HostOf(url));
  // Changes ASCII letters only, whatever the locale; digits, dots and hyphens stay.
  for (char& c : host)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return host;
}

std::string BottomLine(std::string_view url) { return "Welcome to " + ForumHostCaps(url) + " ！"; }

}  // namespace zn

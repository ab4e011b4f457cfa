#include "settings/Profile_win.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace zn {
namespace {

// Bytes before the terminating zero. A double-byte character that does not
// fit whole is left out, but the count can still say size - 1: the zero is
// what counts, or the value would end in a zero or a stale byte.
size_t ReadInto(char* buffer, DWORD size, const std::string& file, const std::string& section, const std::string& key,
                const std::string& def) {
  buffer[0] = '\0';
  const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buffer, size, file.c_str());
  return strnlen(buffer, n < size ? n : size);
}

// Whether a read into size bytes may have been cut: the platform cuts at
// size - 1 bytes, or one byte earlier when a double-byte character would
// not fit whole.
bool MayBeCut(size_t length, size_t size) { return length + 2 >= size; }

// Most values are a line of text: one small read, and the large buffer only
// for a value that fills it.
constexpr DWORD kFirstRead = 2048;
// Room for every value the reads accept, and for one byte more even when
// the platform leaves a double-byte character out: a longer value always
// comes back longer than kMaxValue.
constexpr DWORD kWholeRead = IProfile::kMaxValue + 3;
static_assert(kWholeRead - 2 > IProfile::kMaxValue);

}  // namespace

std::string WinProfile::Read(const std::string& file, const std::string& section, const std::string& key,
                             const std::string& def) {
  char small[kFirstRead];
  const size_t n = ReadInto(small, kFirstRead, file, section, key, def);
  if (!MayBeCut(n, kFirstRead)) return std::string(small, n);
  std::vector<char> whole(kWholeRead);
  return std::string(whole.data(), ReadInto(whole.data(), kWholeRead, file, section, key, def));
}

bool WinProfile::Write(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value) {
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != FALSE;
}

std::vector<std::string> WinProfile::Keys(const std::string& file, const std::string& section) {
  // A null key lists the section's keys, each ended by a zero, the list by
  // another; a list that does not fit comes back cut at size - 2.
  for (DWORD size = 4096; size <= (1u << 20); size *= 4) {
    std::vector<char> list(size);
    const DWORD n = GetPrivateProfileStringA(section.c_str(), nullptr, "", list.data(), size, file.c_str());
    if (n + 2 >= size) continue;
    std::vector<std::string> keys;
    for (const char* k = list.data(); k < list.data() + n && *k; k += strlen(k) + 1) keys.emplace_back(k);
    return keys;
  }
  return {};
}

WinProfile& WinProfile::Instance() {
  static WinProfile profile;
  return profile;
}

}  // namespace zn

#include <windows.h>

#include "guardian/ServerProgram.h"

namespace zn {
namespace {

std::wstring Wide(const std::string& text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// The path the file system resolves: absolute, doubled separators and "."
// parts gone, short names expanded. The long form is only known for a path
// that exists; any other keeps its full form.
std::wstring Resolved(const std::string& path) {
  std::wstring wide = Wide(path);
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  full.resize(n);
  DWORD m = GetLongPathNameW(full.c_str(), nullptr, 0);
  if (m == 0) return full;
  std::wstring resolved(m, L'\0');
  m = GetLongPathNameW(full.c_str(), resolved.data(), m);
  if (m == 0 || m >= resolved.size()) return full;
  resolved.resize(m);
  return resolved;
}

}  // namespace

bool FileExistsOnDisk(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ServerPresentOnDisk(const std::string& folder) { return ServerPresent(folder, FileExistsOnDisk); }

bool SamePathOnDisk(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return a == b;
  std::wstring x = Resolved(a), y = Resolved(b);
  // The file system's own rule for letter case: ordinal, case folded, in
  // UTF-16, so a trail byte that looks like a letter in the ANSI text is
  // never folded.
  return CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(), static_cast<int>(y.size()), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace zn

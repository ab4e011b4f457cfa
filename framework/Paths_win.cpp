#include "framework/Paths_win.h"

#include <windows.h>

namespace zn {

bool FileExistsOnDisk(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// CP_ACP, not the program's own code page: it is the code page
// CreateProcessA reads the launch's command line in, so the path means here
// what it means to the launch.
std::wstring WidePath(const std::string& text) {
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// A path spelled as the platform resolves it: absolute against this
// process's current folder (where CreateProcessA looks for a relative
// program path too, not in the server's working folder), doubled separators
// and "." and ".." folded, then every component in its long form, since a
// server started through "C:\PROGRA~1\..." names the same file. Empty when
// the path cannot be made absolute.
std::wstring ResolvedPath(const std::wstring& path) {
  if (path.empty()) return {};
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    // The result counts the terminating zero only when the buffer was too small.
    const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return {};
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.resize(n);
  }
  std::wstring longForm(full.size() + MAX_PATH, L'\0');
  for (;;) {
    // Fails for a path that does not exist: then the absolute spelling is
    // all there is to compare, and nothing can run from it anyway.
    const DWORD n = GetLongPathNameW(full.c_str(), longForm.data(), static_cast<DWORD>(longForm.size()));
    if (n == 0) return full;
    if (n < longForm.size()) {
      longForm.resize(n);
      return longForm;
    }
    longForm.resize(n);
  }
}

// Ordinal, ignoring case by the platform's own upper-case table, as the file
// system matches names. Compared as UTF-16, never as ANSI bytes: folding the
// case of GBK text byte by byte would change the trail byte of a double-byte
// character.
bool SameResolvedPath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool SamePathOnDisk(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return a == b;
  return SameResolvedPath(ResolvedPath(WidePath(a)), ResolvedPath(WidePath(b)));
}

}  // namespace zn

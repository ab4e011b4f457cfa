#pragma once
#include <string>

namespace zn {

// Paths as the platform compares them, for the Win32 layer: the take-over's
// test of a running server's image, the instances' test of a registered
// program file and the window's test of a server folder.

// The platform's test: the path exists and is not a directory.
bool FileExistsOnDisk(const std::string& path);
// Whether two ANSI paths name the same file as the platform compares paths:
// letter case, doubled separators, "." parts, short and long forms alike.
bool SamePathOnDisk(const std::string& a, const std::string& b);

// An ANSI path in UTF-16, by the code page CreateProcessA reads paths in.
std::wstring WidePath(const std::string& text);
// Absolute, separators and "." parts folded, every component in its long
// form where the path exists; empty when it cannot be made absolute.
std::wstring ResolvedPath(const std::wstring& path);
// Ordinal, ignoring case as the file system matches names.
bool SameResolvedPath(const std::wstring& a, const std::wstring& b);

}  // namespace zn

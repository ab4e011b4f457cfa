#pragma once
#include <string>

namespace zn {

// Paths as the platform compares them, for the Win32 layer. (SamePathOnDisk,
// the comparison of two ANSI paths, is in guardian/ServerProgram.h.)

// An ANSI path in UTF-16, by the code page CreateProcessA reads paths in.
std::wstring WidePath(const std::string& text);
// Absolute, separators and "." parts folded, every component in its long
// form where the path exists; empty when it cannot be made absolute.
std::wstring ResolvedPath(const std::wstring& path);
// Ordinal, ignoring case as the file system matches names.
bool SameResolvedPath(const std::wstring& a, const std::wstring& b);

}  // namespace zn

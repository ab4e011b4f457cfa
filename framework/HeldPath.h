#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zn {

// The rules of file work done as the local system below a folder others may
// write (framework/HeldFolder_win.h is the Win32 side): which paths are
// inside the folder, how a path below it is walked, and which opened
// objects are refused. Paths are UTF-16, as the platform's final paths are.

// Why an opened object is not worked on.
enum class Refusal {
  None,
  Missing,  // nothing of that name (or its folder is gone)
  Link,     // a reparse point: a junction, a symbolic link, a mount point
  Outside,  // its final path is not at or below the root folder
  NotPlain, // a folder where a file was wanted, or a file where a folder was
  BadName,  // a name that is not one plain component below the root
  Failed,   // the platform refused (its error is kept beside)
};

// The refusal's word for the record (ASCII).
const char* RefusalName(Refusal r);

// Whether `path` is `root` or lies below it, both as the platform gives
// final paths: the "\\?\" and "\\?\UNC\" forms and the bare ones alike,
// either separator, trailing separators ignored, letters compared without
// case (ASCII here; the Win32 side upper-cases both first as the file
// system does), and only at a component's boundary (C:\srv2 is not in C:\srv).
bool InsideFolder(std::wstring_view root, std::wstring_view path);

// The components of `path` below `root` (both as the program holds paths,
// absolute, either separator, doubled ones folded): empty when path is
// root; none when it is not below root, or when a component is "." or
// "..", or names a stream (a ':'), so that each part is one plain name
// to open relative to the folder before it.
std::optional<std::vector<std::wstring>> PartsBelow(std::wstring_view root, std::wstring_view path);

// Whether one name is a plain component: not empty, not "." or "..", no
// separator, no ':' (an alternate stream), no wildcard.
bool PlainName(std::wstring_view name);

// The platform's attribute bits these rules look at.
constexpr uint32_t kAttributeFolder = 0x10;    // FILE_ATTRIBUTE_DIRECTORY
constexpr uint32_t kAttributeLink = 0x400;     // FILE_ATTRIBUTE_REPARSE_POINT

// An opened folder's verdict, from its attributes and whether its final
// path is inside the root: a link first, whatever it points at.
Refusal JudgeFolder(uint32_t attributes, bool inside);
// An opened file's verdict: a plain file only, never a link or a folder.
Refusal JudgeFile(uint32_t attributes);

}  // namespace zn

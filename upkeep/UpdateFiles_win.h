#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "upkeep/SetAside.h"

namespace zn {

// The update's file work below the server folder (and the client's) as the
// local system, never through a link: on framework/HeldFolder_win, every
// folder on the way from the root is opened relative to the one before,
// refused when it is a link or lies outside the root, and the file is opened
// relative to its folder's handle, checked to be a plain file, and copied or
// deleted through its own handle. Root ends in a backslash; rel is a name
// RelativeNameSound accepts. The codes are the platform's, a link refused
// as ERROR_REPARSE_POINT_ENCOUNTERED (4395).

// Makes the folders of root\relFolder that are missing, with sddl's list.
uint32_t MakeFolderBelow(const std::string& root, const std::string& relFolder, const char* sddl);
// Copies root\rel to toRoot\rel, made new (a plain file there deleted through
// its handle first, so a file placed there keeps neither its list nor a
// link), flushed, its folders made with folderSddl where missing. A file
// still held (the server's image not yet let go) is tried again while
// retries last.
uint32_t CopyBelow(const std::string& fromRoot, const std::string& toRoot, const std::string& rel, int& retries,
                   const char* folderSddl = nullptr);
// Deletes root\rel through its own handle; a name not there is no fault.
uint32_t DeleteBelow(const std::string& root, const std::string& rel);
// The names of the plain files directly in root\relFolder (empty rel: root).
std::vector<std::string> FilesIn(const std::string& root, const std::string& relFolder);
// Whether root\rel is there as a plain file, reached without a link.
bool PlainFileBelow(const std::string& root, const std::string& rel);

// A file of the guardian's own in root, written crash-safe: written new
// beside it with the sddl's list, flushed, then renamed over it.
uint32_t WriteOwnFile(const std::string& root, const std::string& name, const std::string& text, const char* sddl);
// None when there is no such file; untrusted when it is a link, not a plain
// file, or owned by another account than the guardian's own, the local
// system or the administrators.
std::optional<std::string> ReadOwnFile(const std::string& root, const std::string& name, bool& untrusted);

// The folder root\name as the platform finds it through a held handle; none
// when there is no such folder.
std::optional<FolderFacts> FolderFactsOf(const std::string& root, const std::string& name);

}  // namespace zn

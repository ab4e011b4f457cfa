#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/Handle_win.h"
#include "upkeep/SetAside.h"

namespace zn {

// The update's file work below the server folder as the local system, never
// through a link: every folder on the way from the root is opened without
// following a reparse point, refused when it is one, and held open without
// delete sharing, so it can be neither renamed nor swapped for a link while
// the file below it is opened; the file is opened the same way, checked to be
// a plain file, and copied or deleted through its own handle. Root ends in a
// backslash; rel is a name RelativeNameSound accepts.
class FolderWalk {
 public:
  // 0, or the platform's code (ERROR_REPARSE_POINT_ENCOUNTERED for a link).
  // make: folders missing on the way are created, with sddl when given.
  uint32_t Open(const std::string& root, const std::string& relFolder, bool make, const char* sddl = nullptr);

 private:
  std::vector<KernelHandle> held_;
};

// Copies root\rel to toRoot\rel (created new; an existing plain file there
// replaced through its handle), the folders on both sides walked as above.
// A file still held (the server's image not yet let go) is tried again while
// retries last. 0, or the platform's code.
uint32_t CopyBelow(const std::string& fromRoot, const std::string& toRoot, const std::string& rel, int& retries,
                   const char* folderSddl = nullptr);
// Deletes root\rel through its own handle; a name not there is no fault.
uint32_t DeleteBelow(const std::string& root, const std::string& rel);
// The names of the plain files directly in root\relFolder (empty rel: root).
std::vector<std::string> FilesIn(const std::string& root, const std::string& relFolder);
// Whether root\rel is there as a plain file, reached without a link.
bool PlainFileBelow(const std::string& root, const std::string& rel);

// A file of the guardian's own written crash-safe: written new beside it with
// the sddl's list, flushed, then renamed over it. 0, or the platform's code.
uint32_t WriteOwnFile(const std::string& path, const std::string& text, const char* sddl);
// None when there is no such file; untrusted when it is a link or owned by
// another account than the local system or the administrators.
std::optional<std::string> ReadOwnFile(const std::string& path, bool& untrusted);

// The set-aside folder as the platform finds it, its final path checked to
// lie below root; none when there is no such folder.
std::optional<FolderFacts> FolderFactsOf(const std::string& path, const std::string& root);

}  // namespace zn

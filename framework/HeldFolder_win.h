#pragma once
// Link-refusing file work below a root folder others may write, for what the
// program does there as the local system. HeldFolder::OpenRoot opens the
// root once by handle (backup semantics, the link itself, never its target)
// and refuses it when it is a reparse point; root.Open(path) walks to a
// folder at or below it one component at a time, each opened relative to
// the handle before it (NtCreateFile with RootDirectory and
// FILE_OPEN_REPARSE_POINT), each refused when it is a link, not a folder, or
// when its final path (GetFinalPathNameByHandleW) is not inside the root's.
// A held folder lists its entries through its handle (List), opens a plain
// file relative to it (OpenFile: never a link, never a folder), creates a
// file or a subfolder new with a given security descriptor (CreateFile,
// CreateFolder: never an existing one), and copies a file from one held
// folder to another (CopyFile). A HeldFile is deleted through its own handle
// (Delete: FileDispositionInfo). Every object that could not be had is an
// empty owner carrying why (refusal(), and the platform's error()); a folder
// swapped after it was opened stays, for its handle, the folder it was.
// Names and paths are UTF-16; Wide(ansi)/Narrow(wide) convert exactly or not
// at all (no best-fit letters). The rules are framework/HeldPath.h.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/Handle_win.h"
#include "framework/HeldPath.h"

namespace zn {

// The one place CreateFile's INVALID_HANDLE_VALUE becomes an empty owner.
inline KernelHandle OwnFileHandle(HANDLE h) { return KernelHandle(h == INVALID_HANDLE_VALUE ? nullptr : h); }

// An ANSI path or name (the program's code page) in UTF-16 and back; empty
// when a character has no exact counterpart, so a name is never matched or
// opened as another one.
std::wstring Wide(const std::string& ansi);
std::string Narrow(const std::wstring& wide);

// What an empty owner says of why it is empty.
struct HeldOutcome {
  Refusal refusal = Refusal::None;
  uint32_t error = 0;  // the platform's error where it refused
};

// One entry of a folder as its handle lists it.
struct HeldEntry {
  std::wstring name;
  uint32_t attributes = 0;
  int64_t modifiedAt = 0;  // seconds since 1970
  uint64_t size = 0;
  bool folder() const { return attributes & kAttributeFolder; }
  bool link() const { return attributes & kAttributeLink; }
};

class HeldFile {
 public:
  HeldFile() = default;
  HeldFile(KernelHandle h, HeldOutcome why) : handle_(std::move(h)), why_(why) {}
  explicit operator bool() const { return static_cast<bool>(handle_); }
  HANDLE get() const { return handle_.get(); }
  Refusal refusal() const { return why_.refusal; }
  uint32_t error() const { return why_.error; }
  // Marks the file deleted through this handle: it goes when the handle
  // closes (at once for this owner). 0, or the platform's error.
  uint32_t Delete();
  void Close() { handle_.reset(); }

 private:
  KernelHandle handle_;
  HeldOutcome why_;
};

class HeldFolder {
 public:
  HeldFolder() = default;
  // The root of later checks, by its absolute path: refused when it is a
  // link, not a folder, or missing.
  static HeldFolder OpenRoot(const std::wstring& path);
  // The folder at `path` (absolute, at or below this folder's path, as the
  // program joins paths), every folder on the way checked as it is opened.
  HeldFolder Open(const std::wstring& path) const;
  // One subfolder by name, checked as Open checks.
  HeldFolder OpenChild(const std::wstring& name) const;
  // A new subfolder with that security descriptor (none: inherited);
  // refused (Failed, ERROR_ALREADY_EXISTS) when the name is taken.
  HeldFolder CreateFolder(const std::wstring& name, PSECURITY_DESCRIPTOR sd) const;

  explicit operator bool() const { return static_cast<bool>(handle_); }
  HANDLE get() const { return handle_.get(); }
  Refusal refusal() const { return why_.refusal; }
  uint32_t error() const { return why_.error; }
  // The path it was opened by (as given, joined), and the root's final path.
  const std::wstring& path() const { return path_; }
  const std::wstring& rootFinal() const { return rootFinal_; }

  // Every entry but "." and ".."; false when the listing failed part way
  // (the entries read so far are kept).
  bool List(std::vector<HeldEntry>& out) const;
  // A plain file of this folder, opened without following a link, with
  // `access` beside DELETE and FILE_READ_ATTRIBUTES; refused when it is a
  // link or a folder.
  HeldFile OpenFile(const std::wstring& name, ACCESS_MASK access = 0) const;
  // A new file with that security descriptor (none: inherited), open for
  // writing; refused when the name is taken, whatever it is.
  HeldFile CreateFile(const std::wstring& name, PSECURITY_DESCRIPTOR sd) const;
  // Copies a plain file of this folder to a new file of `to` (its times
  // kept); a partial copy is deleted. 0, or the platform's error
  // (ERROR_ALREADY_EXISTS when the target's name is taken); `why`, when
  // given, says what was refused.
  uint32_t CopyFile(const std::wstring& name, const HeldFolder& to, const std::wstring& toName,
                    PSECURITY_DESCRIPTOR sd, HeldOutcome* why = nullptr) const;

 private:
  HeldFolder(KernelHandle h, HeldOutcome why, std::wstring path, std::wstring rootFinal)
      : handle_(std::move(h)), why_(why), path_(std::move(path)), rootFinal_(std::move(rootFinal)) {}
  static HeldFolder Refused(Refusal r, uint32_t error = 0) { return HeldFolder({}, {r, error}, {}, {}); }

  KernelHandle handle_;
  HeldOutcome why_;
  std::wstring path_;
  std::wstring rootFinal_;
};

// The final path of an open object (upper-cased as the file system compares
// names); empty when the platform cannot say.
std::wstring FinalPathOf(HANDLE h);

}  // namespace zn

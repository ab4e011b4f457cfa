/*
 * Works on files below a root by walking from folder handle to folder handle, then acting on the
 * file through a handle of its own. Held makes that walk for each exported function, and CodeOf
 * turns a refused step into a platform code, 0 meaning success. CopyBelow, DeleteBelow and FilesIn
 * serve the set-aside copies, while WriteOwnFile and ReadOwnFile keep the guardian's own small
 * files and check who owns them. No state is kept between calls except a per-thread copy buffer; a
 * caller's retry count is passed in and used up.
 */
#include "upkeep/UpdateFiles_win.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "access/FileAccess.h"
#include "access/FileAccess_win.h"
#include "framework/HeldFolder_win.h"
#include "framework/HeldRead_win.h"

namespace zn {
namespace {

// ERROR_REPARSE_POINT_ENCOUNTERED, which the headers lack.
constexpr DWORD kLinkFound = 4395;

// The error counts only for Failed. A Failed that carries no error becomes ERROR_ACCESS_DENIED,
// since 0 would tell the caller that the step succeeded.
uint32_t CodeOf(Refusal r, uint32_t error) {
  switch (r) {
    case Refusal::None:
      return 0;
    case Refusal::Missing:
      return ERROR_PATH_NOT_FOUND;
    case Refusal::Link:
      return kLinkFound;
    case Refusal::Failed:
      return error ? error : static_cast<uint32_t>(ERROR_ACCESS_DENIED);
    default:
      return ERROR_ACCESS_DENIED;
  }
}

// Owns the descriptor made from the text, which the platform allocates for LocalFree. It must
// outlive the call that creates with it; a null sddl leaves sd null.
struct Descriptor {
  PSECURITY_DESCRIPTOR sd = nullptr;
  explicit Descriptor(const char* sddl) {
    if (sddl) ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &sd, nullptr);
  }
  ~Descriptor() { LocalFree(sd); }
};

// "cstrike\dlls\mp.dll" gives "cstrike\dlls"; a name without a separator gives an empty string,
// which Held takes as the root itself.
std::string FolderOf(const std::string& rel) {
  const size_t at = rel.find_last_of('\\');
  return at == std::string::npos ? std::string() : rel.substr(0, at);
}

// Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name comes
// back.
std::string NameOf(const std::string& rel) { return rel.substr(rel.find_last_of('\\') + 1); }

// root\relFolder held, each folder on the way opened relative to the one
// before; with make, a missing one is created with sd.
HeldFolder Held(const std::string& root, const std::string& relFolder, uint32_t& error, bool make = false,
                PSECURITY_DESCRIPTOR sd = nullptr) {
  std::string top = root;
  // A drive's root such as "C:\" has three characters and keeps its separator, because "C:" alone
  // means the current folder on that drive.
  if (top.size() > 3 && top.back() == '\\') top.pop_back();
  HeldFolder at = HeldFolder::OpenRoot(Wide(top));
  size_t start = 0;
  // For "cstrike\dlls" the first round takes 0 to 7 and sets start to 8, the second takes 8 to 12
  // and sets start to 13, which ends the walk. An empty relFolder skips the loop.
  while (at && start < relFolder.size()) {
    const size_t end = std::min(relFolder.find('\\', start), relFolder.size());
    const std::wstring part = Wide(relFolder.substr(start, end - start));
    start = end + 1;
    HeldFolder next = at.OpenChild(part);
    if (!next && next.refusal() == Refusal::Missing && make) next = at.CreateFolder(part, sd);
    if (!next && next.error() == ERROR_ALREADY_EXISTS) next = at.OpenChild(part);  // made meanwhile
    // A step that failed is moved in as well: it ends the loop and carries its refusal out to the
    // code below.
    at = std::move(next);
  }
  error = at ? 0 : CodeOf(at.refusal(), at.error());
  return at;
}

// Errors that may go away once another process lets go of the file. ERROR_ACCESS_DENIED is also
// what CodeOf gives for its default refusals, so those are tried again too.
bool Passing(uint32_t error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_USER_MAPPED_FILE || error == ERROR_ALREADY_EXISTS;
}

// The guardian's own account (the local system, for the service), the
// system and the Administrators group.
bool TrustedOwner(PSID owner) {
  if (!owner) return false;
  for (WELL_KNOWN_SID_TYPE t : {WinLocalSystemSid, WinBuiltinAdministratorsSid}) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    if (CreateWellKnownSid(t, nullptr, sid, &size) && EqualSid(owner, sid)) return true;
  }
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  KernelHandle held(token);
  // TokenUser writes the structure and, behind it, the SID it points to, so the buffer has room
  // for the longest SID.
  BYTE buf[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  return GetTokenInformation(token, TokenUser, buf, sizeof buf, &size) &&
         EqualSid(reinterpret_cast<TOKEN_USER*>(buf)->User.Sid, owner);
}

// Who owns the object behind the handle, and whether others may change it,
// as the daily check of the server's files judges a list.
bool OwnedByUs(HANDLE h, bool* othersMayChange = nullptr) {
  // owner and dacl point into raw, so they are used only before it is freed. If the security
  // cannot be read, the object counts as not owned.
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR raw = nullptr;
  if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                      &dacl, nullptr, &raw) != ERROR_SUCCESS)
    return false;
  const bool trusted = TrustedOwner(owner);
  if (othersMayChange) {
    AccessList list = AccessListOf(raw);
    list.ownerIsAdministrator = trusted;
    *othersMayChange = !ForeignChangeRights(list).empty();
  }
  LocalFree(raw);
  return trusted;
}

}  // namespace

// Only the code is kept; the handle is let go at once. sd goes to the folders created here, and
// those already there are just opened.
uint32_t MakeFolderBelow(const std::string& root, const std::string& relFolder, const char* sddl) {
  Descriptor d(sddl);
  uint32_t error = 0;
  Held(root, relFolder, error, true, d.sd);
  return error;
}

// The retries are one budget for both loops and, being a reference, for all files of a caller's
// set: CopyAll starts with 10, so at 500 ms each a whole set waits 5 seconds at most.
uint32_t CopyBelow(const std::string& fromRoot, const std::string& toRoot, const std::string& rel, int& retries,
                   const char* folderSddl) {
  uint32_t error = 0;
  // The source side is never created, and it is opened first, so a missing source folder makes no
  // folders at the target.
  const HeldFolder fromFolder = Held(fromRoot, FolderOf(rel), error);
  if (error) return error;
  Descriptor d(folderSddl);
  const HeldFolder toFolder = Held(toRoot, FolderOf(rel), error, true, d.sd);
  if (error) return error;
  const std::wstring name = Wide(NameOf(rel));
  HeldFile from;
  for (;;) {
    from = OpenForReading(fromFolder, name);
    error = CodeOf(from.refusal(), from.error());
    if (from || retries <= 0 || !Passing(error)) break;
    --retries;
    Sleep(500);
  }
  if (!from) return error;
  HeldFile to;
  for (;;) {
    // Delete and create are repeated together, as the name may be taken again during the wait. old
    // goes out of scope before CreateFile, because a deleted file can keep its name until its last
    // handle closes.
    if (HeldFile old = toFolder.OpenFile(name)) {
      if ((error = old.Delete())) return error;
    } else if (old.refusal() != Refusal::Missing) {
      return CodeOf(old.refusal(), old.error());
    }
    to = toFolder.CreateFile(name, nullptr);
    error = CodeOf(to.refusal(), to.error());
    if (to || retries <= 0 || !Passing(error)) break;
    --retries;
    Sleep(500);
  }
  if (!to) return error;
  // Static to keep 64 KiB off the stack, and one for each thread so that copies running side by
  // side do not mix their bytes.
  static thread_local BYTE buffer[64 * 1024];
  for (DWORD got = 0;;) {
    if (!ReadFile(from.get(), buffer, sizeof buffer, &got, nullptr)) return GetLastError();
    // A read that succeeds with no bytes is the end of the file.
    if (!got) break;
    DWORD put = 0;
    if (!WriteFile(to.get(), buffer, got, &put, nullptr) || put != got) return GetLastError();
  }
  FILETIME made{}, used{}, written{};
  // Only the last write time is carried over, and failing to do so does not fail the copy.
  if (GetFileTime(from.get(), &made, &used, &written)) SetFileTime(to.get(), nullptr, nullptr, &written);
  // On disk before the install may overwrite what it is the copy of.
  return FlushFileBuffers(to.get()) ? 0 : GetLastError();
}

// A missing folder on the way means the file is missing too, so it also gives 0. A refused link
// gives its code and nothing is deleted.
uint32_t DeleteBelow(const std::string& root, const std::string& rel) {
  uint32_t error = 0;
  const HeldFolder folder = Held(root, FolderOf(rel), error);
  if (!folder) return folder.refusal() == Refusal::Missing ? 0 : error;
  HeldFile file = folder.OpenFile(Wide(NameOf(rel)));
  if (!file) return file.refusal() == Refusal::Missing ? 0 : CodeOf(file.refusal(), file.error());
  return file.Delete();
}

// An empty result can also mean that the folder could not be reached or listed.
std::vector<std::string> FilesIn(const std::string& root, const std::string& relFolder) {
  std::vector<std::string> names;
  uint32_t error = 0;
  const HeldFolder folder = Held(root, relFolder, error);
  std::vector<HeldEntry> entries;
  if (!folder || !folder.List(entries)) return names;
  for (const HeldEntry& e : entries)
    if (!e.folder() && !e.link())
      if (std::string n = Narrow(e.name); !n.empty()) names.push_back(n);
  return names;
}

bool PlainFileBelow(const std::string& root, const std::string& rel) {
  uint32_t error = 0;
  const HeldFolder folder = Held(root, FolderOf(rel), error);
  return folder && static_cast<bool>(OpenForReading(folder, Wide(NameOf(rel))));
}

// Until the final rename, the file under name keeps its old content, so a failure at an earlier
// step costs only the new text.
uint32_t WriteOwnFile(const std::string& root, const std::string& name, const std::string& text, const char* sddl) {
  uint32_t error = 0;
  const HeldFolder folder = Held(root, "", error);
  if (!folder) return error;
  const std::wstring fresh = Wide(name + ".new");
  // One left by a run that died, or placed by someone else: gone first, so
  // the new one has the guardian's list; a link there is refused.
  if (HeldFile old = folder.OpenFile(fresh)) {
    if ((error = old.Delete())) return error;
  } else if (old.refusal() != Refusal::Missing) {
    return CodeOf(old.refusal(), old.error());
  }
  Descriptor d(sddl);
  {
    // The block closes this handle before the rename, which could otherwise fail on a file still
    // open here.
    HeldFile file = folder.CreateFile(fresh, d.sd);
    if (!file) return CodeOf(file.refusal(), file.error());
    DWORD wrote = 0;
    if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr) ||
        wrote != text.size() || !FlushFileBuffers(file.get()))
      return GetLastError();
  }
  // The rename replaces whatever has the name, a link too, never its target.
  return MoveFileExA((root + name + ".new").c_str(), (root + name).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : GetLastError();
}

// A file with the wrong owner still comes back with its text, so callers must look at untrusted
// before using it, as JournalOnDisk does.
std::optional<std::string> ReadOwnFile(const std::string& root, const std::string& name, bool& untrusted) {
  untrusted = false;
  uint32_t error = 0;
  const HeldFolder folder = Held(root, "", error);
  if (!folder) {
    untrusted = true;
    return std::string();
  }
  HeldFile file = OpenForReading(folder, Wide(name));
  if (!file) {
    if (file.refusal() == Refusal::Missing) return std::nullopt;
    untrusted = true;
    return std::string();
  }
  if (!OwnedByUs(file.get())) untrusted = true;
  std::string text;
  char buf[8192];
  DWORD got = 0;
  // The limit is one byte over 1 MiB, so a larger file comes back longer than 1 MiB and a caller's
  // size check can notice it.
  while (text.size() < (1u << 20) + 1 && ReadFile(file.get(), buf, sizeof buf, &got, nullptr) && got > 0)
    text.append(buf, got);
  return text;
}

std::optional<FolderFacts> FolderFactsOf(const std::string& root, const std::string& name) {
  uint32_t error = 0;
  const HeldFolder top = Held(root, "", error);
  // An unreachable root gives facts, not none: OwnSetAsideFolder answers none by making the
  // folder.
  if (!top) return FolderFacts{.link = top.refusal() == Refusal::Link, .inside = false};
  const HeldFolder folder = top.OpenChild(Wide(name));
  FolderFacts f;
  switch (folder.refusal()) {
    case Refusal::None:
      break;
    case Refusal::Missing:
      return std::nullopt;
    case Refusal::Link:
      f.link = true;
      return f;
    default:
      f.inside = false;
      return f;
  }
  // Read through the handle: the folder checked is the folder held.
  const KernelHandle security = SecurityOf(folder);
  f.ownerTrusted = security && OwnedByUs(security.get(), &f.othersMayChange);
  return f;
}

}  // namespace zn

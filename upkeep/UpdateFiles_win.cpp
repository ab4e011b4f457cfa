#include "upkeep/UpdateFiles_win.h"

#include <windows.h>
#include <sddl.h>

#include "access/FileAccess.h"
#include "access/FileAccess_win.h"

namespace zn {
namespace {

// ERROR_REPARSE_POINT_ENCOUNTERED, which the headers lack.
constexpr DWORD kLinkFound = 4395;

KernelHandle Held(HANDLE h) { return KernelHandle(h == INVALID_HANDLE_VALUE ? nullptr : h); }

struct Descriptor {
  PSECURITY_DESCRIPTOR sd = nullptr;
  explicit Descriptor(const char* sddl) {
    if (sddl) ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &sd, nullptr);
  }
  ~Descriptor() { LocalFree(sd); }
  SECURITY_ATTRIBUTES Attributes() { return {sizeof(SECURITY_ATTRIBUTES), sd, FALSE}; }
};

// Opened without following a link, shared for reading and writing but not
// for deletion or renaming, so it stays the object that was checked.
KernelHandle OpenNoLink(const std::string& path, DWORD access, DWORD disposition, DWORD flags, DWORD& error,
                        const char* sddl = nullptr, DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE) {
  Descriptor d(sddl);
  SECURITY_ATTRIBUTES sa = d.Attributes();
  KernelHandle h = Held(CreateFileA(path.c_str(), access, share, d.sd ? &sa : nullptr, disposition,
                                    flags | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h) {
    error = GetLastError();
    return h;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h.get(), &info)) {
    error = GetLastError();
    return KernelHandle();
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    error = kLinkFound;
    return KernelHandle();
  }
  return h;
}

KernelHandle OpenFolder(const std::string& path, DWORD& error) {
  KernelHandle h = OpenNoLink(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, error);
  if (!h) return h;
  BY_HANDLE_FILE_INFORMATION info{};
  GetFileInformationByHandle(h.get(), &info);
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = ERROR_DIRECTORY;
    return KernelHandle();
  }
  return h;
}

// A plain file (no folder, no link) opened for access.
KernelHandle OpenFile(const std::string& path, DWORD access, DWORD disposition, DWORD& error,
                      const char* sddl = nullptr) {
  KernelHandle h = OpenNoLink(path, access | FILE_READ_ATTRIBUTES, disposition, 0, error, sddl);
  if (!h) return h;
  BY_HANDLE_FILE_INFORMATION info{};
  GetFileInformationByHandle(h.get(), &info);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    error = ERROR_DIRECTORY;
    return KernelHandle();
  }
  return h;
}

// A plain file opened, tried again while it is held (the server's image not
// yet let go, a scanner reading it) as long as retries last; between runs
// before each new try.
template <class Between>
KernelHandle OpenRetried(const std::string& path, DWORD access, DWORD disposition, int& retries, DWORD& error,
                         Between between) {
  for (;;) {
    KernelHandle h = OpenFile(path, access, disposition, error);
    if (h) return h;
    if (retries <= 0 || (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION &&
                         error != ERROR_ACCESS_DENIED && error != ERROR_USER_MAPPED_FILE && error != ERROR_FILE_EXISTS))
      return h;
    --retries;
    Sleep(500);
    between();
  }
}

bool DeleteThrough(HANDLE h) {
  FILE_DISPOSITION_INFO gone{TRUE};
  return SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
}

std::string FolderOf(const std::string& rel) {
  const size_t at = rel.find_last_of('\\');
  return at == std::string::npos ? std::string() : rel.substr(0, at);
}

// Owned by the system, the Administrators group or an administrator, as the
// daily check of the server's files judges an owner.
bool TrustedOwner(const std::string& path, bool* othersMayChange = nullptr) {
  const std::optional<AccessList> list = WinFileAccess().Read(path);
  if (!list) return false;
  if (othersMayChange) *othersMayChange = !ForeignChangeRights(*list).empty();
  return list->owner.empty() ? false : TrustedAccount(list->owner, *list);
}

}  // namespace

uint32_t FolderWalk::Open(const std::string& root, const std::string& relFolder, bool make, const char* sddl) {
  held_.clear();
  DWORD error = 0;
  KernelHandle top = OpenFolder(root, error);
  if (!top) return error;
  held_.push_back(std::move(top));
  std::string path = root;
  size_t start = 0;
  while (start < relFolder.size()) {
    const size_t end = std::min(relFolder.find('\\', start), relFolder.size());
    path += relFolder.substr(start, end - start);
    start = end + 1;
    Descriptor d(sddl);
    SECURITY_ATTRIBUTES sa = d.Attributes();
    if (make) CreateDirectoryA(path.c_str(), d.sd ? &sa : nullptr);
    KernelHandle next = OpenFolder(path, error);
    if (!next) return error;
    held_.push_back(std::move(next));
    path += '\\';
  }
  return 0;
}

uint32_t CopyBelow(const std::string& fromRoot, const std::string& toRoot, const std::string& rel, int& retries,
                   const char* folderSddl) {
  FolderWalk fromWay, toWay;
  if (uint32_t e = fromWay.Open(fromRoot, FolderOf(rel), false)) return e;
  if (uint32_t e = toWay.Open(toRoot, FolderOf(rel), true, folderSddl)) return e;
  DWORD error = 0;
  KernelHandle from = OpenRetried(fromRoot + rel, GENERIC_READ, OPEN_EXISTING, retries, error, [] {});
  if (!from) return error;
  // An older copy is replaced through its own handle: deleted, then made new,
  // so a file someone placed there keeps neither its list nor a link.
  if (uint32_t e = DeleteBelow(toRoot, rel)) return e;
  KernelHandle to = OpenRetried(toRoot + rel, GENERIC_WRITE | DELETE, CREATE_NEW, retries, error,
                                [&] { DeleteBelow(toRoot, rel); });
  if (!to) return error;
  char buf[1 << 16];
  for (DWORD got = 0;;) {
    if (!ReadFile(from.get(), buf, sizeof buf, &got, nullptr)) return GetLastError();
    if (!got) break;
    DWORD wrote = 0;
    if (!WriteFile(to.get(), buf, got, &wrote, nullptr) || wrote != got) return GetLastError();
  }
  FILETIME made{}, used{}, written{};
  if (GetFileTime(from.get(), &made, &used, &written)) SetFileTime(to.get(), nullptr, nullptr, &written);
  return FlushFileBuffers(to.get()) ? 0 : GetLastError();
}

uint32_t DeleteBelow(const std::string& root, const std::string& rel) {
  FolderWalk way;
  if (uint32_t e = way.Open(root, FolderOf(rel), false)) return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? 0 : e;
  DWORD error = 0;
  KernelHandle file = OpenNoLink(root + rel, DELETE | FILE_READ_ATTRIBUTES, OPEN_EXISTING, 0, error, nullptr,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (!file) return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : error;
  BY_HANDLE_FILE_INFORMATION info{};
  GetFileInformationByHandle(file.get(), &info);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_DIRECTORY;
  return DeleteThrough(file.get()) ? 0 : GetLastError();
}

std::vector<std::string> FilesIn(const std::string& root, const std::string& relFolder) {
  std::vector<std::string> names;
  FolderWalk way;
  if (way.Open(root, relFolder, false)) return names;
  WIN32_FIND_DATAA found;
  const std::string folder = root + (relFolder.empty() ? std::string() : relFolder + '\\');
  const HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do
    if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
      names.push_back(found.cFileName);
  while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

bool PlainFileBelow(const std::string& root, const std::string& rel) {
  FolderWalk way;
  if (way.Open(root, FolderOf(rel), false)) return false;
  DWORD error = 0;
  return static_cast<bool>(OpenFile(root + rel, FILE_READ_ATTRIBUTES, OPEN_EXISTING, error));
}

uint32_t WriteOwnFile(const std::string& path, const std::string& text, const char* sddl) {
  const std::string fresh = path + ".new";
  DWORD error = 0;
  {
    // One left by a run that died, or placed by someone else: gone first, so
    // the new one has the guardian's list and no link.
    KernelHandle old = OpenNoLink(fresh, DELETE | FILE_READ_ATTRIBUTES, OPEN_EXISTING, 0, error, nullptr,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (old && !DeleteThrough(old.get())) return GetLastError();
  }
  {
    KernelHandle file = OpenFile(fresh, GENERIC_WRITE, CREATE_NEW, error, sddl);
    if (!file) return error;
    DWORD wrote = 0;
    if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr) ||
        wrote != text.size() || !FlushFileBuffers(file.get()))
      return GetLastError();
  }
  return MoveFileExA(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : GetLastError();
}

std::optional<std::string> ReadOwnFile(const std::string& path, bool& untrusted) {
  untrusted = false;
  DWORD error = 0;
  KernelHandle file = OpenFile(path, GENERIC_READ | READ_CONTROL, OPEN_EXISTING, error);
  if (!file) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    untrusted = true;
    return std::string();
  }
  // Read while the handle holds it: the name cannot be swapped meanwhile.
  if (!TrustedOwner(path)) untrusted = true;
  std::string text;
  char buf[8192];
  DWORD got = 0;
  while (text.size() < (1u << 20) + 1 && ReadFile(file.get(), buf, sizeof buf, &got, nullptr) && got > 0)
    text.append(buf, got);
  return text;
}

std::optional<FolderFacts> FolderFactsOf(const std::string& path, const std::string& root) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  FolderFacts f;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    f.link = true;
    return f;
  }
  DWORD error = 0;
  KernelHandle folder = OpenFolder(path, error);
  if (!folder) {
    f.link = error == kLinkFound;
    f.inside = false;
    return f;
  }
  char final[MAX_PATH * 4], top[MAX_PATH * 4];
  DWORD error2 = 0;
  KernelHandle rootFolder = OpenFolder(root, error2);
  const DWORD n = GetFinalPathNameByHandleA(folder.get(), final, sizeof final, 0);
  const DWORD m = rootFolder ? GetFinalPathNameByHandleA(rootFolder.get(), top, sizeof top, 0) : 0;
  f.inside = n && m && n < sizeof final && m < sizeof top && n > m &&
             CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, final, static_cast<int>(m), top,
                            static_cast<int>(m)) == CSTR_EQUAL &&
             (final[m] == '\\' || top[m - 1] == '\\');
  // Read while the handle holds the folder, so it is the folder checked.
  f.ownerTrusted = TrustedOwner(path, &f.othersMayChange);
  return f;
}

}  // namespace zn

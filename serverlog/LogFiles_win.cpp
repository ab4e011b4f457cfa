#include "serverlog/LogFiles_win.h"

#include <windows.h>
#include <restartmanager.h>

#include <ctime>
#include <utility>
#include <vector>

#include "framework/AnsiText.h"
#include "framework/Handle.h"

namespace zn {
namespace {

constexpr int64_t kUnixEpochIn100ns = 116444736000000000LL;

int64_t UnixSeconds(const FILETIME& t) {
  const int64_t ticks = (static_cast<int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return (ticks - kUnixEpochIn100ns) / 10000000;
}

}  // namespace

std::optional<uint64_t> WinLogFiles::SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return std::nullopt;
  if (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
  return (static_cast<uint64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

bool WinLogFiles::MakeFolder(const std::string& path) {
  if (CreateDirectoryA(path.c_str(), nullptr)) return true;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

uint32_t WinLogFiles::Rename(const std::string& from, const std::string& to) {
  // No MOVEFILE_REPLACE_EXISTING: a piece already there is never overwritten.
  return MoveFileExA(from.c_str(), to.c_str(), 0) ? 0 : GetLastError();
}

// A pass's refusals beyond these are not kept: a folder of thousands of
// links is told by its first ones.
constexpr size_t kRefusalsKept = 32;

void WinLogFiles::Refuse(const std::string& path, const char* why) {
  std::lock_guard<std::mutex> hold(refusedLock_);
  if (refused_.size() < kRefusalsKept) refused_.push_back({path, why});
}

std::vector<SweepRefusal> WinLogFiles::TakeRefused() {
  std::lock_guard<std::mutex> hold(refusedLock_);
  return std::exchange(refused_, {});
}

bool WinLogFiles::Hold(const std::string& root, const std::string& folder) {
  held_ = HeldFolder();
  heldPath_.clear();
  const std::wstring wideRoot = Wide(root), wideFolder = Wide(folder);
  if (wideRoot.empty() || wideFolder.empty()) return false;
  // The server folder afresh for each folder, then every folder on the way.
  const HeldFolder top = HeldFolder::OpenRoot(wideRoot);
  HeldFolder at = top ? top.Open(wideFolder) : HeldFolder();
  if (!at) {
    const HeldFolder& failed = top ? at : top;
    // A folder that is not there is nothing to trim: no plugins, no logs yet.
    if (failed.refusal() != Refusal::Missing) Refuse(folder, RefusalName(failed.refusal()));
    return false;
  }
  held_ = std::move(at);
  heldPath_ = folder;
  return true;
}

std::vector<FolderEntry> WinLogFiles::List(const std::string& folder) {
  std::vector<FolderEntry> out;
  if (!held_ || folder != heldPath_) return out;
  std::vector<HeldEntry> entries;
  held_.List(entries);
  for (const HeldEntry& e : entries) {
    // A name the program's code page cannot hold exactly is none of the
    // writers' names, and is never matched as another.
    std::string name = Narrow(e.name);
    if (name.empty()) continue;
    // A reparse point (a link to elsewhere) counts as a folder: never
    // deleted, never walked into.
    out.push_back({std::move(name), e.folder() || e.link(), e.modifiedAt, e.size, e.link()});
  }
  return out;
}

bool WinLogFiles::Delete(const std::string& path) {
  // Only a name of the folder held last, opened through its handle.
  if (!held_ || path.size() <= heldPath_.size() || path.compare(0, heldPath_.size(), heldPath_) != 0) return false;
  size_t at = heldPath_.size();
  while (at < path.size() && (path[at] == '\\' || path[at] == '/')) ++at;
  if (at == heldPath_.size() && heldPath_.back() != '\\' && heldPath_.back() != '/') return false;
  HeldFile file = held_.OpenFile(Wide(path.substr(at)));
  if (!file) {
    if (file.refusal() == Refusal::Link || file.refusal() == Refusal::NotPlain || file.refusal() == Refusal::BadName)
      Refuse(path, RefusalName(file.refusal()));
    return false;
  }
  return file.Delete() == 0;
}

std::optional<ILogFiles::End> WinLogFiles::ReadEnd(const std::string& path, size_t maxBytes) {
  // Shared every way, so the server's next line is never refused for it.
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<End> out;
  LARGE_INTEGER size;
  if (GetFileSizeEx(h, &size)) {
    const uint64_t total = static_cast<uint64_t>(size.QuadPart);
    const uint64_t want = total < maxBytes ? total : maxBytes;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(total - want);
    std::string bytes(static_cast<size_t>(want), '\0');
    DWORD got = 0;
    if (SetFilePointerEx(h, at, nullptr, FILE_BEGIN) &&
        (want == 0 || ReadFile(h, bytes.data(), static_cast<DWORD>(want), &got, nullptr))) {
      bytes.resize(got);
      out = End{std::move(bytes), at.QuadPart == 0};
    }
  }
  CloseHandle(h);
  return out;
}

std::optional<ILogFiles::Space> WinLogFiles::SpaceOf(const std::string& folder) {
  ULARGE_INTEGER available, total;
  if (!GetDiskFreeSpaceExA(folder.c_str(), &available, &total, nullptr)) return std::nullopt;
  return Space{available.QuadPart, total.QuadPart};
}

namespace {

// A Restart Manager session, ended with RmEndSession; its handles are small
// numbers from 0, so none is held as the largest.
using RestartSession = UniqueAny<DWORD, RmEndSession, static_cast<DWORD>(-1)>;

}  // namespace

std::optional<LogTime> WinLogFiles::CreatedAt(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  FILETIME local;
  SYSTEMTIME t;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
      !FileTimeToLocalFileTime(&data.ftCreationTime, &local) || !FileTimeToSystemTime(&local, &t))
    return std::nullopt;
  return LogTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

// The Restart Manager names the processes that have a file open, whatever
// their sharing; asked only once a refusal has lasted, as a session costs.
std::string WinLogFiles::HolderOf(const std::string& path) {
  DWORD handle = 0;
  WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
  if (RmStartSession(&handle, 0, key) != ERROR_SUCCESS) return {};
  const RestartSession session(handle);
  const std::wstring file = Wide(path);
  LPCWSTR files[] = {file.c_str()};
  if (RmRegisterResources(session.get(), 1, files, 0, nullptr, 0, nullptr) != ERROR_SUCCESS) return {};
  std::vector<RM_PROCESS_INFO> info;
  UINT needed = 0, count = 0;
  DWORD reasons = 0;
  DWORD result = RmGetList(session.get(), &needed, &count, nullptr, &reasons);
  // The list may grow between the two calls: asked again while it does.
  for (int tries = 0; result == ERROR_MORE_DATA && tries < 3; ++tries) {
    info.resize(needed);
    count = needed;
    result = RmGetList(session.get(), &needed, &count, info.data(), &reasons);
  }
  if (result != ERROR_SUCCESS) return {};
  std::string out;
  for (UINT i = 0; i < count && i < info.size(); ++i)
    out += (out.empty() ? "" : ", ") + WideToAnsi(info[i].strAppName) + " (pid " +
           std::to_string(info[i].Process.dwProcessId) + ")";
  return out;
}

std::string WinLogFiles::FromUtf8(std::string_view utf8) { return Utf8ToAnsi(utf8); }

LogTime WinLogFiles::Now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

int64_t WinLogFiles::Seconds() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace zn

#include "serverlog/LogFiles_win.h"

#include <windows.h>
#include <restartmanager.h>

#include <ctime>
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

std::vector<FolderEntry> WinLogFiles::List(const std::string& folder) {
  std::vector<FolderEntry> out;
  WIN32_FIND_DATAA d;
  const HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &d);
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    // A reparse point (a link to elsewhere) counts as a folder: never
    // deleted, never walked into.
    const bool link = d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    const bool folderLike = link || (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    const uint64_t size = (static_cast<uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
    out.push_back({d.cFileName, folderLike, UnixSeconds(d.ftLastWriteTime), size, link});
  } while (FindNextFileA(find, &d));
  FindClose(find);
  return out;
}

bool WinLogFiles::Delete(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
    return false;
  return DeleteFileA(path.c_str()) != 0;
}

bool WinLogFiles::IsLink(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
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

std::wstring Wide(const std::string& ansi) {
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), out.data(), n);
  return out;
}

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

#include "settings/FileChanges_win.h"

namespace zn {
namespace {

std::string FolderOf(const std::string& file) {
  const size_t slash = file.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash + 1);
}

ChangeNotification WatchFolder(const std::string& folder) {
  HANDLE h = FindFirstChangeNotificationA(
      folder.c_str(), FALSE,
      FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
  // The platform says "none" with INVALID_HANDLE_VALUE, the owner with null.
  return ChangeNotification(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

}  // namespace

WinFileChanges::WinFileChanges(std::string file) : file_(std::move(file)), notice_(WatchFolder(FolderOf(file_))) {}

bool WinFileChanges::Noticed() {
  // Without a watch (a folder that could not be watched) every tick counts
  // as a change: the reads are then what they always were.
  if (!notice_) return true;
  if (WaitForSingleObject(notice_.get(), 0) != WAIT_OBJECT_0) return false;
  // Re-armed before the caller reads, so an edit during the read is the
  // next notice, not lost.
  if (!FindNextChangeNotification(notice_.get())) notice_.reset();
  return true;
}

FileStamp WinFileChanges::Stamp() {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(file_.c_str(), GetFileExInfoStandard, &data)) return {};
  return {true, (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
          (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime};
}

uint32_t WinFileChanges::OpenError() {
  // Opened as the profile read opens it, sharing everything, so only a
  // holder that shares nothing makes it fail.
  const HANDLE h = CreateFileA(file_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // The trap of this call: it fails with INVALID_HANDLE_VALUE, not null.
  if (h != INVALID_HANDLE_VALUE) {
    KernelHandle opened(h);
    return 0;
  }
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : error;
}

}  // namespace zn

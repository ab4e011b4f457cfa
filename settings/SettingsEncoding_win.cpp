#include "settings/SettingsEncoding_win.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "framework/FileList_win.h"
#include "framework/Handle_win.h"
#include "framework/HeldFolder_win.h"

namespace zn {
namespace {

// Far past any settings file; a larger file is nobody's settings and is
// left to the profile functions.
constexpr DWORD kMostBytes = 16u << 20;

KernelHandle OpenFile(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  HANDLE h = CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  // The trap of this call: it fails with INVALID_HANDLE_VALUE, not null.
  return KernelHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

bool WriteWhole(HANDLE h, const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
}

std::wstring Wide(UINT codePage, DWORD flags, std::string_view text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// In the ANSI code page, or none when a character has no spelling there.
// Without WC_NO_BEST_FIT_CHARS the platform would quietly put a look-alike
// in its place, and the used-default flag is what says a character had
// none at all; the way back catches what either misses.
std::optional<std::string> Ansi(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, &usedDefault);
  if (n <= 0 || usedDefault) return std::nullopt;
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                      &usedDefault);
  if (usedDefault || Wide(CP_ACP, 0, out) != wide) return std::nullopt;
  return out;
}

// The first character, a surrogate pair taken whole, with no ANSI spelling.
uint32_t FirstLacking(const std::wstring& wide) {
  for (size_t i = 0; i < wide.size();) {
    const bool pair = IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1]);
    const size_t size = pair ? 2 : 1;
    if (!Ansi(std::wstring_view(wide).substr(i, size)))
      return pair ? 0x10000u + ((wide[i] - 0xD800u) << 10) + (wide[i + 1] - 0xDC00u) : wide[i];
    i += size;
  }
  return 0;
}

}  // namespace

std::optional<ISettingsFileBytes::Stamp> WinSettingsFileBytes::StampOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return std::nullopt;
  return Stamp{(uint64_t{a.ftLastWriteTime.dwHighDateTime} << 32) | a.ftLastWriteTime.dwLowDateTime,
               (uint64_t{a.nFileSizeHigh} << 32) | a.nFileSizeLow};
}

std::optional<std::string> WinSettingsFileBytes::ReadAll(const std::string& path) {
  KernelHandle file = OpenFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (!file) return std::nullopt;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > kMostBytes) return std::nullopt;
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  if (!bytes.empty() && !ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr))
    return std::nullopt;
  bytes.resize(got);
  return bytes;
}

bool WinSettingsFileBytes::WriteCopy(const std::string& path, const std::string& bytes, const char* sddl) {
  lastError_ = WriteNew(path, bytes, sddl);
  return lastError_ == 0;
}

uint32_t WinSettingsFileBytes::WriteNew(const std::string& path, const std::string& bytes, const char* sddl) {
  // Split in UTF-16, where no trail byte looks like a separator.
  const std::wstring wide = zn::Wide(path);
  const size_t cut = wide.find_last_of(L"\\/");
  if (wide.empty() || cut == std::wstring::npos || cut + 1 == wide.size()) return ERROR_INVALID_NAME;
  const std::wstring name = wide.substr(cut + 1);
  const HeldFolder folder = HeldFolder::OpenRoot(wide.substr(0, cut));
  if (!folder) return folder.error() ? folder.error() : static_cast<uint32_t>(ERROR_ACCESS_DENIED);
  // A copy already there may be anyone's, with a list of their own, or a
  // link: it goes (never a link's target, never a folder), and the copy is
  // a file of its own.
  HeldFile old = folder.OpenFile(name);
  if (old) {
    if (const uint32_t error = old.Delete()) return error;
  } else if (old.refusal() != Refusal::Missing) {
    return old.error() ? old.error() : static_cast<uint32_t>(ERROR_ACCESS_DENIED);
  }
  const SecurityDescriptor descriptor = DescriptorOf(sddl);
  if (!descriptor) return GetLastError();
  HeldFile copy = folder.CreateFile(name, descriptor.get());
  if (!copy && copy.error() == ERROR_INVALID_OWNER) {
    // An account that may not name the Administrators group as owner (an
    // administrator's unelevated window) owns the copy itself; the list
    // is the same.
    const SecurityDescriptor listOnly = DescriptorOf(strstr(sddl, "D:") ? strstr(sddl, "D:") : sddl);
    if (listOnly) copy = folder.CreateFile(name, listOnly.get());
  }
  if (!copy) return copy.error() ? copy.error() : static_cast<uint32_t>(ERROR_ACCESS_DENIED);
  if (!WriteWhole(copy.get(), bytes)) {
    const uint32_t error = GetLastError();
    copy.Delete();
    return error;
  }
  return 0;
}

uint32_t WinSettingsFileBytes::Protect(const std::string& path, const char* sddl) { return ProtectFile(path, sddl); }

bool WinSettingsFileBytes::ReplaceContents(const std::string& path, const std::string& bytes) {
  // Truncated in place rather than made anew, so the file keeps its
  // permissions, which say who may make the guardian start what.
  KernelHandle file = OpenFile(path, GENERIC_WRITE, 0, TRUNCATE_EXISTING);
  const bool ok = file && WriteWhole(file.get(), bytes);
  lastError_ = ok ? 0 : GetLastError();
  return ok;
}

AnsiConversion WinSettingsFileBytes::ToAnsi(std::string_view utf8) {
  const std::wstring wide = Wide(CP_UTF8, MB_ERR_INVALID_CHARS, utf8);
  AnsiConversion out;
  if (wide.empty() && !utf8.empty()) return out;
  if (std::optional<std::string> ansi = Ansi(wide)) {
    out.kind = AnsiConversion::Converted;
    out.text = std::move(*ansi);
  } else {
    out.kind = AnsiConversion::Lacking;
    out.lacking = FirstLacking(wide);
  }
  return out;
}

WinSettingsFileBytes& WinSettingsFileBytes::Instance() {
  static WinSettingsFileBytes files;
  return files;
}

}  // namespace zn

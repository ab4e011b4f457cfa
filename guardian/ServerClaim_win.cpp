#include "guardian/ServerClaim_win.h"

#include <windows.h>

#include <cstdio>

#include "framework/Paths_win.h"

namespace zn {

std::wstring ServerClaimName(const std::wstring& upperPath) {
  // FNV-1a over the UTF-16 units: stable across builds and processes, which
  // is all two guardians need to agree on the name.
  uint64_t digest = 0xcbf29ce484222325ull;
  for (wchar_t c : upperPath) {
    digest ^= static_cast<uint16_t>(c);
    digest *= 0x100000001b3ull;
  }
  wchar_t hex[17];
  swprintf(hex, 17, L"%016llx", static_cast<unsigned long long>(digest));
  return std::wstring(L"Global\\Zenthrop.Server.") + hex;
}

bool WinServerClaim::Claim(const std::string& programPath) {
  // Asked before every launch: the path as the settings name it is not
  // resolved again while its claim is held.
  if (object_ && programPath == heldAs_) return true;
  std::wstring path = ResolvedPath(WidePath(programPath));
  // Upper-cased by the platform's table, as the file system matches names,
  // so two spellings of one file make one name.
  if (!path.empty()) CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
  if (object_ && path == held_) {
    heldAs_ = programPath;
    return true;
  }
  // Another program, or none: the claim held goes first, whatever becomes
  // of the new one.
  object_.reset();
  held_.clear();
  heldAs_.clear();
  if (path.empty()) return true;
  SetLastError(NO_ERROR);
  KernelHandle object(CreateMutexW(nullptr, FALSE, ServerClaimName(path).c_str()));
  const DWORD error = GetLastError();
  // Refused access: it exists, made by a guardian under another account.
  if (!object) return error != ERROR_ACCESS_DENIED;
  if (error == ERROR_ALREADY_EXISTS) return false;
  object_ = std::move(object);
  held_ = std::move(path);
  heldAs_ = programPath;
  return true;
}

}  // namespace zn

/*
 * Code page conversions, clock and computer name queries, and a run mark kept as one registry
 * value. The mark's three methods open the same key afresh on each call, with just the access they
 * need, and share no state but the service name. A key that cannot be opened reads as no mark, and
 * makes Set and Clear do nothing.
 */
#include "alerts/Platform_win.h"

#include <cstdio>

#include "framework/AnsiText.h"
#include "framework/Handle_win.h"

namespace zn {
namespace {

constexpr char kRunMarkValue[] = "GuardianRunning";

}  // namespace

std::string WinTextCodec::ToUtf8(const std::string& ansi) { return AnsiToUtf8(ansi); }
std::string WinTextCodec::FromUtf8(const std::string& utf8) { return Utf8ToAnsi(utf8); }

std::string RegistryRunMarker::KeyPath() const {
  return "SYSTEM\\CurrentControlSet\\Services\\" + serviceName_ + "\\Parameters";
}

bool RegistryRunMarker::Left() {
  HKEY raw = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyPath().c_str(), 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) return false;
  RegistryKey key(raw);
  DWORD value = 0, size = sizeof value, type = 0;
  // size goes in as the room in value, so data longer than four bytes fails the query; the type
  // check turns away a short string that would fit.
  return RegQueryValueExA(key.get(), kRunMarkValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
             ERROR_SUCCESS &&
         type == REG_DWORD && value != 0;
}

void RegistryRunMarker::Set() {
  HKEY raw = nullptr;
  // Creates the key when it is absent, where Left and Clear only open it.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, KeyPath().c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegistryKey key(raw);
  const DWORD on = 1;
  RegSetValueExA(key.get(), kRunMarkValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
}

void RegistryRunMarker::Clear() {
  HKEY raw = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyPath().c_str(), 0, KEY_SET_VALUE, &raw) != ERROR_SUCCESS) return;
  RegistryKey key(raw);
  RegDeleteValueA(key.get(), kRunMarkValue);
}

std::string ComputerName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1];
  // Goes in as the buffer's size and comes back as the name's length without the terminator.
  DWORD n = sizeof name;
  return GetComputerNameA(name, &n) ? std::string(name, n) : std::string("?");
}

std::string LocalTimeText() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char buf[32];
  snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
           t.wSecond);
  return buf;
}

uint64_t UnixMillis() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  constexpr uint64_t kEpochTicks = 116444736000000000ULL;  // 1970-01-01 in 100-ns units since 1601
  // 10000 ticks of 100 ns make a millisecond: 116444736000010000 gives 1.
  return (ticks - kEpochTicks) / 10000;
}

}  // namespace zn

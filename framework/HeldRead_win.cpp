/*
 * Opens objects relative to a held folder's handle, so a path swapped in the meantime cannot
 * redirect the open. OpenForReading checks the folder and the name, opens without following a
 * link, then judges the attributes of the very handle it returns. SecurityOf reopens the folder
 * itself.
 */
#include "framework/HeldRead_win.h"

#include <winternl.h>

namespace zn {

HeldFile OpenForReading(const HeldFolder& folder, const std::wstring& name) {
  if (!folder) return HeldFile({}, {folder.refusal(), folder.error()});
  if (!PlainName(name)) return HeldFile({}, {Refusal::BadName, ERROR_INVALID_NAME});
  UNICODE_STRING text;
  text.Buffer = const_cast<PWSTR>(name.c_str());
  // Counted in bytes without the terminating zero: "a.txt" gives 10.
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder.get(), nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE h = nullptr;
  const NTSTATUS status = NtCreateFile(
      &h, GENERIC_READ | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
      FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
  if (status < 0) {
    const uint32_t error = RtlNtStatusToDosError(status);
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    // FILE_NON_DIRECTORY_FILE makes a folder fail in the open itself, so it is told apart here and
    // not by JudgeFile.
    const bool folderThere = status == static_cast<NTSTATUS>(0xC00000BA);  // a folder of that name
    return HeldFile({}, {missing ? Refusal::Missing : folderThere ? Refusal::NotPlain : Refusal::Failed, error});
  }
  // Owned before the checks, so each refusal below closes the handle.
  KernelHandle held(h);
  FILE_BASIC_INFO info;
  if (!GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info))
    return HeldFile({}, {Refusal::Failed, GetLastError()});
  // The open stopped at the link itself, so its own attributes show the link bit.
  const Refusal verdict = JudgeFile(info.FileAttributes);
  if (verdict != Refusal::None) return HeldFile({}, {verdict, 0});
  return HeldFile(std::move(held), {});
}

KernelHandle SecurityOf(const HeldFolder& folder) {
  if (!folder) return {};
  // An empty name relative to a handle means the handle's own object.
  UNICODE_STRING none{0, 0, nullptr};
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &none, OBJ_CASE_INSENSITIVE, folder.get(), nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE h = nullptr;
  const NTSTATUS status =
      NtCreateFile(&h, READ_CONTROL | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &io, nullptr, 0,
                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                   FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
  return status < 0 ? KernelHandle() : KernelHandle(h);
}

}  // namespace zn

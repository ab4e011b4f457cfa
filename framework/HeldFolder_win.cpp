#include "framework/HeldFolder_win.h"

#include <winternl.h>

namespace zn {
namespace {

constexpr NTSTATUS kNotADirectory = static_cast<NTSTATUS>(0xC0000103);
constexpr NTSTATUS kIsADirectory = static_cast<NTSTATUS>(0xC00000BA);
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// What a held folder needs of its handle: its entries, the way through it,
// its attributes. Shared every way, so the server and its users go on as
// before (a folder renamed away stays this handle's).
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr int64_t kUnixEpochIn100ns = 116444736000000000LL;

struct Opened {
  KernelHandle handle;
  HeldOutcome why;
};

HeldOutcome FromError(uint32_t error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {Refusal::Missing, error};
  return {Refusal::Failed, error};
}

// One name opened relative to a folder's handle, the name itself when it
// is a link (never what it points at).
Opened OpenRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition,
                    ULONG options, PSECURITY_DESCRIPTOR sd) {
  if (!PlainName(name)) return {{}, {Refusal::BadName, ERROR_INVALID_NAME}};
  UNICODE_STRING text;
  text.Buffer = const_cast<PWSTR>(name.c_str());
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, sd);
  IO_STATUS_BLOCK io{};
  HANDLE h = nullptr;
  const NTSTATUS status =
      NtCreateFile(&h, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share, disposition,
                   options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
  if (status == kNotADirectory || status == kIsADirectory)
    return {{}, {Refusal::NotPlain, RtlNtStatusToDosError(status)}};
  if (status < 0) return {{}, FromError(RtlNtStatusToDosError(status))};
  return {KernelHandle(h), {}};
}

// The basic class only: it needs nothing but the open object (Wine's
// GetFileInformationByHandle also asks for the name, which a folder renamed
// after it was opened no longer gives).
std::optional<uint32_t> AttributesOf(HANDLE h) {
  FILE_BASIC_INFO info;
  if (!GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info)) return std::nullopt;
  return info.FileAttributes;
}

int64_t UnixSeconds(const LARGE_INTEGER& t) { return (t.QuadPart - kUnixEpochIn100ns) / 10000000; }

}  // namespace

std::wstring Wide(const std::string& ansi) {
  if (ansi.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), static_cast<int>(ansi.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  BOOL lossy = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, &lossy);
  if (n <= 0 || lossy) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                      &lossy);
  return lossy ? std::string() : out;
}

std::wstring FinalPathOf(HANDLE h) {
  std::wstring out(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h, out.data(), static_cast<DWORD>(out.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return {};
    if (n < out.size()) {
      out.resize(n);
      break;
    }
    out.resize(n + 1);
  }
  CharUpperBuffW(out.data(), static_cast<DWORD>(out.size()));
  return out;
}

uint32_t HeldFile::Delete() {
  FILE_DISPOSITION_INFO gone{TRUE};
  if (!SetFileInformationByHandle(handle_.get(), FileDispositionInfo, &gone, sizeof gone)) return GetLastError();
  handle_.reset();
  return 0;
}

HeldFolder HeldFolder::OpenRoot(const std::wstring& path) {
  KernelHandle h = OwnFileHandle(CreateFileW(path.c_str(), kFolderAccess, kShareAll, nullptr, OPEN_EXISTING,
                                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h) return Refused(FromError(GetLastError()).refusal, GetLastError());
  const auto attributes = AttributesOf(h.get());
  if (!attributes) return Refused(Refusal::Failed, GetLastError());
  const Refusal verdict = JudgeFolder(*attributes, true);
  if (verdict != Refusal::None) return Refused(verdict);
  std::wstring final = FinalPathOf(h.get());
  if (final.empty()) return Refused(Refusal::Failed, GetLastError());
  return HeldFolder(std::move(h), {}, path, std::move(final));
}

HeldFolder HeldFolder::OpenChild(const std::wstring& name) const {
  Opened o = OpenRelative(handle_.get(), name, kFolderAccess, kShareAll, FILE_OPEN,
                          FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT, nullptr);
  if (!o.handle) return Refused(o.why.refusal, o.why.error);
  const auto attributes = AttributesOf(o.handle.get());
  if (!attributes) return Refused(Refusal::Failed, GetLastError());
  const std::wstring final = FinalPathOf(o.handle.get());
  const Refusal verdict = JudgeFolder(*attributes, !final.empty() && InsideFolder(rootFinal_, final));
  if (verdict != Refusal::None) return Refused(verdict);
  return HeldFolder(std::move(o.handle), {}, path_ + L"\\" + name, rootFinal_);
}

HeldFolder HeldFolder::Open(const std::wstring& path) const {
  const auto parts = PartsBelow(path_, path);
  if (!parts) return Refused(Refusal::BadName, ERROR_INVALID_NAME);
  if (parts->empty()) {
    HANDLE again = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle_.get(), GetCurrentProcess(), &again, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
      return Refused(Refusal::Failed, GetLastError());
    return HeldFolder(KernelHandle(again), {}, path_, rootFinal_);
  }
  HeldFolder at = OpenChild((*parts)[0]);
  for (size_t i = 1; at && i < parts->size(); ++i) at = at.OpenChild((*parts)[i]);
  return at;
}

HeldFolder HeldFolder::CreateFolder(const std::wstring& name, PSECURITY_DESCRIPTOR sd) const {
  Opened o = OpenRelative(handle_.get(), name, kFolderAccess, kShareAll, FILE_CREATE,
                          FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT, sd);
  if (!o.handle) return Refused(o.why.refusal, o.why.error);
  const std::wstring final = FinalPathOf(o.handle.get());
  if (final.empty() || !InsideFolder(rootFinal_, final)) return Refused(Refusal::Outside);
  return HeldFolder(std::move(o.handle), {}, path_ + L"\\" + name, rootFinal_);
}

bool HeldFolder::List(std::vector<HeldEntry>& out) const {
  alignas(8) static thread_local BYTE buffer[64 * 1024];
  FILE_INFO_BY_HANDLE_CLASS kind = FileFullDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(handle_.get(), kind, buffer, sizeof buffer))
      return GetLastError() == ERROR_NO_MORE_FILES;
    kind = FileFullDirectoryInfo;
    for (const BYTE* at = buffer;;) {
      const auto* e = reinterpret_cast<const FILE_FULL_DIR_INFO*>(at);
      std::wstring name(e->FileName, e->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..")
        out.push_back({std::move(name), e->FileAttributes, UnixSeconds(e->LastWriteTime),
                       static_cast<uint64_t>(e->EndOfFile.QuadPart)});
      if (e->NextEntryOffset == 0) break;
      at += e->NextEntryOffset;
    }
  }
}

HeldFile HeldFolder::OpenFile(const std::wstring& name, ACCESS_MASK access) const {
  Opened o = OpenRelative(handle_.get(), name, access | DELETE | FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN,
                          FILE_NON_DIRECTORY_FILE, nullptr);
  if (!o.handle) return HeldFile({}, o.why);
  const auto attributes = AttributesOf(o.handle.get());
  if (!attributes) return HeldFile({}, {Refusal::Failed, GetLastError()});
  const Refusal verdict = JudgeFile(*attributes);
  if (verdict != Refusal::None) return HeldFile({}, {verdict, 0});
  return HeldFile(std::move(o.handle), {});
}

HeldFile HeldFolder::CreateFile(const std::wstring& name, PSECURITY_DESCRIPTOR sd) const {
  Opened o = OpenRelative(handle_.get(), name, GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                          FILE_CREATE, FILE_NON_DIRECTORY_FILE, sd);
  return HeldFile(std::move(o.handle), o.why);
}

uint32_t HeldFolder::CopyFile(const std::wstring& name, const HeldFolder& to, const std::wstring& toName,
                              PSECURITY_DESCRIPTOR sd, HeldOutcome* why) const {
  const auto refuse = [why](HeldOutcome o) {
    if (why) *why = o;
    return o.error ? o.error : ERROR_ACCESS_DENIED;
  };
  HeldFile from = OpenFile(name, GENERIC_READ);
  if (!from) return refuse({from.refusal(), from.error()});
  HeldFile target = to.CreateFile(toName, sd);
  if (!target) return refuse({target.refusal(), target.error()});
  static thread_local BYTE buffer[64 * 1024];
  for (;;) {
    DWORD got = 0, put = 0;
    if (!ReadFile(from.get(), buffer, sizeof buffer, &got, nullptr)) break;
    if (got == 0) {
      FILE_BASIC_INFO times;
      if (GetFileInformationByHandleEx(from.get(), FileBasicInfo, &times, sizeof times)) {
        times.FileAttributes = 0;  // unchanged
        SetFileInformationByHandle(target.get(), FileBasicInfo, &times, sizeof times);
      }
      if (why) *why = {};
      return 0;
    }
    if (!WriteFile(target.get(), buffer, got, &put, nullptr) || put != got) break;
  }
  const uint32_t error = GetLastError();
  target.Delete();
  return refuse({Refusal::Failed, error ? error : static_cast<uint32_t>(ERROR_WRITE_FAULT)});
}

}  // namespace zn

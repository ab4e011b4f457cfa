#include "access/FileAccess_win.h"

#include <aclapi.h>
#include <lm.h>
#include <sddl.h>

#include <vector>

#include "framework/Handle_win.h"

namespace zn {

static_assert(Right::WriteData == FILE_WRITE_DATA && Right::WriteData == FILE_ADD_FILE);
static_assert(Right::AppendData == FILE_APPEND_DATA && Right::AppendData == FILE_ADD_SUBDIRECTORY);
static_assert(Right::DeleteChild == FILE_DELETE_CHILD);
static_assert(Right::Delete == DELETE && Right::ReadControl == READ_CONTROL);
static_assert(Right::WriteDac == WRITE_DAC && Right::WriteOwner == WRITE_OWNER);
static_assert(Right::GenericAll == GENERIC_ALL && Right::GenericWrite == GENERIC_WRITE);

namespace {

// The callback kinds carry a condition the rule cannot weigh: marked, so that
// a condition never hides a grant. Object entries are the directory
// service's, never a file's.
bool Allows(BYTE type) { return type == ACCESS_ALLOWED_ACE_TYPE || type == ACCESS_ALLOWED_CALLBACK_ACE_TYPE; }
bool Denies(BYTE type) { return type == ACCESS_DENIED_ACE_TYPE || type == ACCESS_DENIED_CALLBACK_ACE_TYPE; }

// The system's netapi32 only, loaded when first needed: the program's
// imports stay the DLLs every Windows has loaded anyway, and no DLL of that
// name planted beside the program can be the one loaded.
using GetLocalGroupsFn = NET_API_STATUS(WINAPI*)(LPCWSTR, LPCWSTR, DWORD, DWORD, LPBYTE*, DWORD, LPDWORD, LPDWORD);
using BufferFreeFn = NET_API_STATUS(WINAPI*)(LPVOID);

std::wstring AccountNameW(PSID sid, bool withDomain) {
  wchar_t name[256], domain[256];
  DWORD nameSize = 256, domainSize = 256;
  SID_NAME_USE use;
  if (!LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) return {};
  if (!withDomain || !*domain) return name;
  return std::wstring(domain) + L"\\" + name;
}

}  // namespace

std::string SidText(PSID sid) {
  char* raw = nullptr;
  if (!sid || !ConvertSidToStringSidA(sid, &raw)) return {};
  LocalText text(raw);
  return text.get();
}

AccessList AccessListOf(PSECURITY_DESCRIPTOR descriptor) {
  AccessList list;
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (GetSecurityDescriptorOwner(descriptor, &owner, &defaulted)) list.owner = SidText(owner);
  BOOL present = FALSE;
  PACL dacl = nullptr;
  // Trap: a descriptor without a list and one with a null list both let
  // everyone in; only an empty list lets nobody in.
  list.hasList = GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) && present && dacl;
  if (!list.hasList) return list;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* raw = nullptr;
    if (!GetAce(dacl, i, &raw)) continue;
    const auto* header = static_cast<const ACE_HEADER*>(raw);
    if (!Allows(header->AceType) && !Denies(header->AceType)) continue;
    // Allowed and denied entries, callbacks included, share this layout.
    const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
    AccessEntry e;
    e.deny = Denies(header->AceType);
    e.sid = SidText(const_cast<DWORD*>(&ace->SidStart));
    e.mask = ace->Mask;
    e.inheritOnly = header->AceFlags & INHERIT_ONLY_ACE;
    e.inherited = header->AceFlags & INHERITED_ACE;
    e.conditional = header->AceType == ACCESS_ALLOWED_CALLBACK_ACE_TYPE ||
                    header->AceType == ACCESS_DENIED_CALLBACK_ACE_TYPE;
    list.entries.push_back(std::move(e));
  }
  return list;
}

bool AccountIsAdministrator(PSID account) {
  static Library netapi(LoadLibraryExA("netapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (!netapi) return false;
  auto getGroups = reinterpret_cast<GetLocalGroupsFn>(
      reinterpret_cast<void*>(GetProcAddress(netapi.get(), "NetUserGetLocalGroups")));
  auto bufferFree =
      reinterpret_cast<BufferFreeFn>(reinterpret_cast<void*>(GetProcAddress(netapi.get(), "NetApiBufferFree")));
  if (!getGroups || !bufferFree) return false;

  // The group's name in the system's language, to match the names returned.
  BYTE administrators[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof administrators;
  if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size)) return false;
  const std::wstring group = AccountNameW(administrators, false);
  const std::wstring user = AccountNameW(account, true);
  if (group.empty() || user.empty()) return false;

  LPBYTE buffer = nullptr;
  DWORD read = 0, total = 0;
  bool member = false;
  if (getGroups(nullptr, user.c_str(), 0, LG_INCLUDE_INDIRECT, &buffer, MAX_PREFERRED_LENGTH, &read, &total) ==
          NERR_Success &&
      buffer) {
    const auto* groups = reinterpret_cast<const LOCALGROUP_USERS_INFO_0*>(buffer);
    for (DWORD i = 0; i < read && !member; ++i)
      member = CompareStringOrdinal(groups[i].lgrui0_name, -1, group.c_str(), -1, TRUE) == CSTR_EQUAL;
  }
  if (buffer) bufferFree(buffer);
  return member;
}

std::optional<AccessList> WinFileAccess::Read(const std::string& path) {
  PSECURITY_DESCRIPTOR raw = nullptr;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            &owner, nullptr, &dacl, nullptr, &raw) != ERROR_SUCCESS)
    return std::nullopt;
  SecurityDescriptor descriptor(raw);
  AccessList list = AccessListOf(descriptor.get());
  // Only an account needs asking; the trusted groups are trusted as owners
  // by the rule itself.
  if (!list.owner.empty() && !TrustedAccount(list.owner, list)) {
    auto known = administrators_.find(list.owner);
    if (known == administrators_.end())
      known = administrators_.emplace(list.owner, AccountIsAdministrator(owner)).first;
    list.ownerIsAdministrator = known->second;
  }
  return list;
}

std::string WinFileAccess::AccountName(const std::string& sid) {
  PSID raw = nullptr;
  if (!ConvertStringSidToSidA(sid.c_str(), &raw)) return sid;
  LocalSid owned(raw);
  char name[256], domain[256];
  DWORD nameSize = sizeof name, domainSize = sizeof domain;
  SID_NAME_USE use;
  if (!LookupAccountSidA(nullptr, owned.get(), name, &nameSize, domain, &domainSize, &use)) return sid;
  return *domain ? std::string(domain) + "\\" + name : std::string(name);
}

std::vector<std::string> WinFileAccess::Names(const std::string& folder, bool folders) {
  std::vector<std::string> out;
  WIN32_FIND_DATAA d;
  const HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &d);
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    const std::string name = d.cFileName;
    // A link is not what the server loads from here: it is never listed.
    if (name == "." || name == ".." || (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    if (((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folders) out.push_back(name);
  } while (FindNextFileA(find, &d));
  FindClose(find);
  return out;
}

}  // namespace zn

#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zn {

// Who may change the files the guardian runs. The guardian runs as the local
// system account and starts whatever HLDS.EXE its settings name, so anyone
// else who may change that program or the folder around it may run any
// program as the system. An access list is read by the platform into the
// model below; the rule that says who else may change the file is plain.

// The accounts the rule knows by their security identifiers, as text.
namespace Sid {
inline constexpr char Everyone[] = "S-1-1-0";
inline constexpr char CreatorOwner[] = "S-1-3-0";
inline constexpr char OwnerRights[] = "S-1-3-4";
inline constexpr char Interactive[] = "S-1-5-4";
inline constexpr char AuthenticatedUsers[] = "S-1-5-11";
inline constexpr char LocalSystem[] = "S-1-5-18";
inline constexpr char Administrators[] = "S-1-5-32-544";
inline constexpr char Users[] = "S-1-5-32-545";
inline constexpr char TrustedInstaller[] = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
}  // namespace Sid

// The access rights the rule looks at; the Windows build ties them to the
// platform's. On a folder the data rights are "create files" and "create
// folders": a planted DLL beside HLDS.EXE is loaded by the server as well.
namespace Right {
inline constexpr uint32_t WriteData = 0x0002;    // FILE_WRITE_DATA, FILE_ADD_FILE
inline constexpr uint32_t AppendData = 0x0004;   // FILE_APPEND_DATA, FILE_ADD_SUBDIRECTORY
inline constexpr uint32_t DeleteChild = 0x0040;  // FILE_DELETE_CHILD
inline constexpr uint32_t Delete = 0x00010000;
inline constexpr uint32_t ReadControl = 0x00020000;
inline constexpr uint32_t WriteDac = 0x00040000;
inline constexpr uint32_t WriteOwner = 0x00080000;
inline constexpr uint32_t GenericAll = 0x10000000;
inline constexpr uint32_t GenericWrite = 0x40000000;
// Write, modify, delete or take over: what lets someone change what runs.
// Attributes and extended attributes are left out, they change no content.
inline constexpr uint32_t Change = WriteData | AppendData | DeleteChild | Delete | WriteDac | WriteOwner;
// The rights an owner has without any entry: it may always rewrite the list.
inline constexpr uint32_t OwnerImplicit = ReadControl | WriteDac;
}  // namespace Right

struct AccessEntry {
  bool deny = false;
  std::string sid;
  uint32_t mask = 0;
  bool inheritOnly = false;  // only for what is created inside, not for the object itself
  bool inherited = false;    // came from the folder above rather than set on the object
  bool conditional = false;  // applies only while a condition holds (a callback entry)
  bool operator==(const AccessEntry&) const = default;
};

struct AccessList {
  std::string owner;
  // The platform's answer for an owner that is an account: whether it is a
  // member of the Administrators group.
  bool ownerIsAdministrator = false;
  bool hasList = true;               // false: no list at all, which lets everyone do everything
  std::vector<AccessEntry> entries;  // in the order the system checks them
  bool operator==(const AccessList&) const = default;
};

// One account other than the trusted ones that may change the object.
struct ForeignRight {
  std::string sid;
  uint32_t rights = 0;         // of Right::Change, generic rights mapped
  bool asOwner = false;        // the account owns the object: it may rewrite the list
  bool explicitEntry = false;  // an entry set on the object itself
  bool operator==(const ForeignRight&) const = default;
};

// Whether an account is one the guardian may trust with its files: the
// system, the Administrators group, TrustedInstaller, or the owner when it
// is an administrator.
bool TrustedAccount(const std::string& sid, const AccessList& list);

// Everyone else who may change the object, in the order of the list; empty
// when only the trusted accounts may. The entries are walked as the system
// walks them: a deny that comes first takes the denied rights from the same
// account (and, for Everyone, from every account); one that comes after an
// allow takes nothing back. CREATOR OWNER and inherit-only entries apply only
// to what is created inside, never to the object. A condition the rule
// cannot weigh is taken as the one that grants more: a conditional allow
// counts, a conditional deny (or OWNER RIGHTS entry) takes nothing away.
std::vector<ForeignRight> ForeignChangeRights(const AccessList& list);

}  // namespace zn

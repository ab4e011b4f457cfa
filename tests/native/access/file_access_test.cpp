// Who else may change a file or folder: the rule over access lists as the
// platform reads them, for the lists a server folder meets in practice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/FileAccess.h"

using namespace zn;

namespace {

// icacls' shorthands, as the file system stores them.
constexpr uint32_t F = 0x001F01FF;   // full control
constexpr uint32_t M = 0x001301BF;   // modify
constexpr uint32_t RX = 0x001200A9;  // read and execute
constexpr uint32_t WD = 0x00000002;  // write data / add file
constexpr uint32_t AD = 0x00000004;  // append data / add subfolder
constexpr uint32_t W = 0x00120116;   // write

const std::string kAdmin = "S-1-5-21-1-2-3-500";      // a member of Administrators
const std::string kOrdinary = "S-1-5-21-1-2-3-1001";  // an ordinary user

AccessEntry Allow(const std::string& sid, uint32_t mask, bool inherited = false, bool inheritOnly = false) {
  return {false, sid, mask, inheritOnly, inherited};
}
AccessEntry Deny(const std::string& sid, uint32_t mask, bool inherited = false) {
  return {true, sid, mask, false, inherited};
}
AccessEntry Inherited(const std::string& sid, uint32_t mask) { return Allow(sid, mask, true); }
// A callback entry: it applies only while its condition holds.
AccessEntry Conditional(AccessEntry e) {
  e.conditional = true;
  return e;
}
AccessEntry InheritOnly(const std::string& sid, uint32_t mask) { return Allow(sid, mask, true, true); }

AccessList List(std::vector<AccessEntry> entries, const std::string& owner = Sid::Administrators,
                bool ownerIsAdmin = false) {
  AccessList l;
  l.owner = owner;
  l.ownerIsAdministrator = ownerIsAdmin;
  l.entries = std::move(entries);
  return l;
}

// What the rule should find: account, rights, whether as owner, whether set on the object.
ForeignRight Found(const std::string& sid, uint32_t rights, bool asOwner = false, bool explicitEntry = false) {
  return {sid, rights, asOwner, explicitEntry};
}

constexpr uint32_t kModifyChange = WD | AD | Right::Delete;

struct Case {
  const char* name;
  AccessList list;
  std::vector<ForeignRight> expected;
};

std::string Describe(const std::vector<ForeignRight>& found) {
  std::string out;
  for (const ForeignRight& f : found)
    out += f.sid + " rights " + std::to_string(f.rights) + (f.asOwner ? " owner" : "") +
           (f.explicitEntry ? " explicit" : "") + "; ";
  return out.empty() ? "nobody" : out;
}

TEST(FileAccess, WhoElseMayChange) {
  const std::vector<AccessEntry> hardened = {Allow(Sid::LocalSystem, F), Allow(Sid::Administrators, F),
                                             Allow(Sid::Users, RX)};
  const std::vector<Case> cases = {
      // A folder such as C:\HLDS made by an administrator on Windows 10 or 11:
      // what the drive's root hands down. Authenticated Users may modify it.
      {"Windows 10/11 drive-root default",
       List({Inherited(Sid::Administrators, F), Inherited(Sid::LocalSystem, F), Inherited(Sid::Users, RX),
             Inherited(Sid::AuthenticatedUsers, M), InheritOnly(Sid::AuthenticatedUsers, M)}),
       {Found(Sid::AuthenticatedUsers, kModifyChange)}},
      // The same on Windows Server: the users may create files and folders in
      // it, which is enough to plant a DLL the server loads.
      {"Windows Server drive-root default",
       List({Inherited(Sid::LocalSystem, F), Inherited(Sid::Administrators, F), Inherited(Sid::Users, RX),
             Inherited(Sid::Users, AD), Inherited(Sid::Users, WD), InheritOnly(Sid::CreatorOwner, F)}),
       {Found(Sid::Users, AD | WD)}},
      {"hardened", List(hardened), {}},
      {"hardened, TrustedInstaller too", List({Allow(Sid::TrustedInstaller, F), Allow(Sid::LocalSystem, F)}), {}},
      {"inherited Everyone full control",
       List({Inherited(Sid::LocalSystem, F), Inherited(Sid::Administrators, F), Inherited(Sid::Everyone, F)}),
       {Found(Sid::Everyone, Right::Change)}},
      {"explicit Everyone full control on a hardened list",
       List({Allow(Sid::LocalSystem, F), Allow(Sid::Everyone, F)}),
       {Found(Sid::Everyone, Right::Change, false, true)}},
      // Entries are checked in order: a deny that comes first holds.
      {"deny before the allow, same account",
       List({Deny(Sid::AuthenticatedUsers, W | Right::Delete), Inherited(Sid::LocalSystem, F),
             Inherited(Sid::AuthenticatedUsers, M)}),
       {}},
      {"deny for Everyone before a group's allow",
       List({Deny(Sid::Everyone, W | Right::Delete), Allow(Sid::LocalSystem, F), Allow(Sid::Users, M)}),
       {}},
      {"deny of delete only leaves the writes",
       List({Deny(Sid::AuthenticatedUsers, Right::Delete), Inherited(Sid::AuthenticatedUsers, M)}),
       {Found(Sid::AuthenticatedUsers, WD | AD)}},
      {"deny after the allow takes nothing back",
       List({Allow(Sid::Users, M), Deny(Sid::Users, W | Right::Delete)}),
       {Found(Sid::Users, kModifyChange, false, true)}},
      // A condition the rule cannot weigh may be false: a conditional deny
      // takes nothing away, a conditional allow still grants.
      {"conditional deny for Everyone before a plain allow",
       List({Conditional(Deny(Sid::Everyone, F)), Allow(Sid::LocalSystem, F), Allow(Sid::Everyone, F)}),
       {Found(Sid::Everyone, Right::Change, false, true)}},
      {"conditional deny of the same account before its allow",
       List({Conditional(Deny(Sid::Users, W | Right::Delete)), Inherited(Sid::Users, M)}),
       {Found(Sid::Users, kModifyChange)}},
      {"conditional deny beside a plain one: the plain one holds",
       List({Conditional(Deny(Sid::Users, Right::Delete)), Deny(Sid::Users, W), Inherited(Sid::Users, M)}),
       {Found(Sid::Users, Right::Delete)}},
      {"conditional allow for the users",
       List({Allow(Sid::LocalSystem, F), Conditional(Allow(Sid::Users, M))}),
       {Found(Sid::Users, kModifyChange, false, true)}},
      {"deny for another account does not count",
       List({Deny(Sid::Interactive, W), Inherited(Sid::AuthenticatedUsers, M)}),
       {Found(Sid::AuthenticatedUsers, kModifyChange)}},
      // An owner may always rewrite the list.
      {"owner an ordinary user", List(hardened, kOrdinary), {Found(kOrdinary, Right::WriteDac, true)}},
      {"owner an ordinary user with full control",
       List({Allow(Sid::LocalSystem, F), Allow(kOrdinary, F)}, kOrdinary),
       {Found(kOrdinary, Right::Change, true, true)}},
      {"owner an administrator", List({Allow(Sid::LocalSystem, F), Allow(kAdmin, F)}, kAdmin, true), {}},
      {"owner the system", List(hardened, Sid::LocalSystem), {}},
      {"owner ordinary, OWNER RIGHTS limits it to reading",
       List({Allow(Sid::LocalSystem, F), Allow(Sid::OwnerRights, Right::ReadControl)}, kOrdinary),
       {}},
      {"owner ordinary, a conditional OWNER RIGHTS entry leaves it the list",
       List({Allow(Sid::LocalSystem, F), Conditional(Allow(Sid::OwnerRights, Right::ReadControl))}, kOrdinary),
       {Found(kOrdinary, Right::WriteDac, true)}},
      {"owner ordinary, OWNER RIGHTS grants modify",
       List({Allow(Sid::LocalSystem, F), Allow(Sid::OwnerRights, M)}, kOrdinary),
       {Found(kOrdinary, kModifyChange, true, true)}},
      // CREATOR OWNER stands for whoever creates something inside; on the
      // object itself nobody holds it.
      {"CREATOR OWNER, inherit-only",
       List({hardened[0], hardened[1], hardened[2], InheritOnly(Sid::CreatorOwner, F)}),
       {}},
      {"CREATOR OWNER, effective", List({Allow(Sid::LocalSystem, F), Allow(Sid::CreatorOwner, F)}), {}},
      {"inherit-only write for the users", List({Allow(Sid::LocalSystem, F), InheritOnly(Sid::Users, M)}), {}},
      {"generic all for INTERACTIVE",
       List({Allow(Sid::Interactive, Right::GenericAll)}),
       {Found(Sid::Interactive, Right::Change, false, true)}},
      {"generic write for the users", List({Inherited(Sid::Users, Right::GenericWrite)}), {Found(Sid::Users, WD | AD)}},
      {"read, execute and attributes only", List({Allow(Sid::Everyone, RX | 0x100 | 0x10)}), {}},
      {"an empty list", List({}), {}},
      {"two entries of one account are one finding",
       List({Inherited(Sid::Users, AD), Allow(Sid::Users, Right::WriteDac)}),
       {Found(Sid::Users, AD | Right::WriteDac, false, true)}},
  };
  for (const Case& c : cases) {
    std::vector<ForeignRight> found = ForeignChangeRights(c.list);
    EXPECT_EQ(found, c.expected) << c.name << ": found " << Describe(found) << ", expected " << Describe(c.expected);
  }
}

TEST(FileAccess, NoListAtAllLetsEveryoneChangeIt) {
  AccessList none = List({});
  none.hasList = false;
  EXPECT_EQ(ForeignChangeRights(none), std::vector<ForeignRight>{Found(Sid::Everyone, Right::Change, false, true)});
}

TEST(FileAccess, TrustedAccounts) {
  const AccessList admins = List({}, kAdmin, true), ordinary = List({}, kOrdinary);
  EXPECT_TRUE(TrustedAccount(Sid::LocalSystem, ordinary));
  EXPECT_TRUE(TrustedAccount(Sid::Administrators, ordinary));
  EXPECT_TRUE(TrustedAccount(Sid::TrustedInstaller, ordinary));
  EXPECT_TRUE(TrustedAccount(kAdmin, admins));
  EXPECT_FALSE(TrustedAccount(kOrdinary, ordinary));
  EXPECT_FALSE(TrustedAccount(kAdmin, ordinary));  // an administrator, but not the owner here
  for (const char* group : {Sid::Everyone, Sid::Users, Sid::AuthenticatedUsers, Sid::Interactive, Sid::CreatorOwner})
    EXPECT_FALSE(TrustedAccount(group, admins)) << group;
}

}  // namespace

#include "access/FileAccess.h"

#include <algorithm>
#include <map>

namespace zn {
namespace {

// Generic rights as the file system maps them: all is everything, write is
// the data rights (attributes and extended attributes aside).
uint32_t Mapped(uint32_t mask) {
  if (mask & Right::GenericAll) mask |= Right::Change;
  if (mask & Right::GenericWrite) mask |= Right::WriteData | Right::AppendData;
  return mask & Right::Change;
}

// OWNER RIGHTS stands for whoever owns the object.
const std::string& Holder(const AccessEntry& e, const AccessList& list) {
  return e.sid == Sid::OwnerRights ? list.owner : e.sid;
}

void Add(std::vector<ForeignRight>& found, const ForeignRight& right) {
  auto it = std::find_if(found.begin(), found.end(), [&](const ForeignRight& f) { return f.sid == right.sid; });
  if (it == found.end()) {
    found.push_back(right);
    return;
  }
  it->rights |= right.rights;
  it->asOwner = it->asOwner || right.asOwner;
  it->explicitEntry = it->explicitEntry || right.explicitEntry;
}

}  // namespace

bool TrustedAccount(const std::string& sid, const AccessList& list) {
  if (sid == Sid::LocalSystem || sid == Sid::Administrators || sid == Sid::TrustedInstaller) return true;
  return sid == list.owner && list.ownerIsAdministrator;
}

std::vector<ForeignRight> ForeignChangeRights(const AccessList& list) {
  std::vector<ForeignRight> found;
  if (!list.hasList) {
    found.push_back({Sid::Everyone, Right::Change, false, true});
    return found;
  }

  // The owner may always rewrite the list, whatever the entries deny, unless
  // OWNER RIGHTS entries say what the owner may do instead.
  const bool ownerRightsGiven = std::any_of(list.entries.begin(), list.entries.end(), [](const AccessEntry& e) {
    return e.sid == Sid::OwnerRights && !e.inheritOnly && !e.conditional;
  });
  if (!list.owner.empty() && !ownerRightsGiven && !TrustedAccount(list.owner, list))
    Add(found, {list.owner, Right::OwnerImplicit & Right::Change, true, false});

  std::map<std::string, uint32_t> denied;
  for (const AccessEntry& e : list.entries) {
    // CREATOR OWNER is replaced by the creator in what is created inside; on
    // the object itself nobody holds it.
    if (e.inheritOnly || e.sid == Sid::CreatorOwner) continue;
    const std::string& holder = Holder(e, list);
    if (e.deny) {
      if (!e.conditional) denied[holder] |= Mapped(e.mask);
      continue;
    }
    if (TrustedAccount(holder, list)) continue;
    const uint32_t rights = Mapped(e.mask) & ~(denied[holder] | denied[Sid::Everyone]);
    if (rights) Add(found, {holder, rights, holder == list.owner, !e.inherited});
  }
  return found;
}

}  // namespace zn

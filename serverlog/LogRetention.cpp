#include "serverlog/LogRetention.h"

#include "framework/CommandLine.h"
#include "serverlog/LogRotation.h"

namespace zn {

bool OwnersName(LogOwner owner, const std::string& name) {
  switch (owner) {
    case LogOwner::Rotated:
      return IsRotatedName(name);
    case LogOwner::Game:
      return NameShaped(name, "L#######.log");
    case LogOwner::Plugins:
      return NameShaped(name, "L########.log") || NameShaped(name, "error_########.log");
  }
  return false;
}

std::vector<std::string> Expired(const std::vector<FolderEntry>& entries, LogOwner owner, int32_t keepDays,
                                 int64_t now) {
  if (keepDays <= 0) return {};
  const FolderEntry* newest = nullptr;
  for (const FolderEntry& e : entries)
    if (!e.folder && OwnersName(owner, e.name) && (!newest || e.modifiedAt > newest->modifiedAt)) newest = &e;
  const int64_t oldest = now - static_cast<int64_t>(keepDays) * 86400;
  std::vector<std::string> out;
  for (const FolderEntry& e : entries) {
    if (e.folder || !OwnersName(owner, e.name) || e.modifiedAt >= oldest) continue;
    if (owner != LogOwner::Rotated && &e == newest) continue;
    out.push_back(e.name);
  }
  return out;
}

}  // namespace zn

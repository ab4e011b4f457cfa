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

std::string InFolder(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

namespace {

// Trims one folder; false once the pass is to stop.
bool Trim(const std::string& root, const std::string& folder, LogOwner owner, int32_t keepDays, int64_t now,
          ISweepFiles& files, const std::atomic<bool>& ending) {
  if (keepDays <= 0) return true;
  if (ending) return false;
  if (!files.Hold(root, folder)) return true;
  for (const std::string& name : Expired(files.List(folder), owner, keepDays, now)) {
    if (ending) return false;
    files.Delete(InFolder(folder, name));
  }
  return !ending;
}

}  // namespace

void RunSweep(const SweepPlan& plan, ISweepFiles& files, const std::atomic<bool>& ending) {
  for (const SweepPlan::Folder& f : plan.folders)
    if (!Trim(plan.root, f.path, f.owner, f.keepDays, plan.now, files, ending)) return;
  if (plan.plugins.empty() || plan.pluginKeepDays <= 0 || ending || !files.Hold(plan.root, plan.plugins)) return;
  for (const FolderEntry& plugin : files.List(plan.plugins)) {
    if (!plugin.folder || plugin.link || plugin.name == "." || plugin.name == "..") continue;
    const std::string logs = InFolder(InFolder(plan.plugins, plugin.name), "logs");
    if (!Trim(plan.root, logs, LogOwner::Plugins, plan.pluginKeepDays, plan.now, files, ending)) return;
  }
}

}  // namespace zn

/*
 * Picks the log files to delete from a folder's listing, by name, age and total size, and runs the
 * pass that deletes them. The choosing functions work on the listing alone and touch no file.
 * RunSweep reaches the disk through ISweepFiles, where a folder has to be held before it is listed
 * or deleted from.
 */
#include "serverlog/LogRetention.h"

#include <algorithm>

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
  // Without this, 0 days would put the cutoff at now and expire nearly every file.
  if (keepDays <= 0) return {};
  const FolderEntry* newest = nullptr;
  for (const FolderEntry& e : entries)
    if (!e.folder && OwnersName(owner, e.name) && (!newest || e.modifiedAt > newest->modifiedAt)) newest = &e;
  // Widened before multiplying, as 24856 days or more in seconds overflow 32 bits. With 7 days the
  // cutoff is now - 604800, and a file of exactly that age stays.
  const int64_t oldest = now - static_cast<int64_t>(keepDays) * 86400;
  std::vector<std::string> out;
  for (const FolderEntry& e : entries) {
    if (e.folder || !OwnersName(owner, e.name) || e.modifiedAt >= oldest) continue;
    if (owner != LogOwner::Rotated && &e == newest) continue;
    out.push_back(e.name);
  }
  return out;
}

std::vector<std::string> OverTotal(const std::vector<FolderEntry>& entries, uint64_t maxBytes) {
  if (maxBytes == 0) return {};
  std::vector<const FolderEntry*> pieces;
  for (const FolderEntry& e : entries)
    if (!e.folder && IsRotatedName(e.name)) pieces.push_back(&e);
  // Newest first; the names, which carry the time, settle a tie.
  std::sort(pieces.begin(), pieces.end(), [](const FolderEntry* a, const FolderEntry* b) {
    return a->modifiedAt != b->modifiedAt ? a->modifiedAt > b->modifiedAt : a->name > b->name;
  });
  std::vector<std::string> out;
  uint64_t kept = 0;
  bool full = false;
  for (size_t i = 0; i < pieces.size(); ++i) {
    // The first piece is kept even when larger than maxBytes, so the unsigned subtraction could
    // wrap without this check.
    const uint64_t room = kept < maxBytes ? maxBytes - kept : 0;
    // Once set it stays set: with maxBytes 100 and sizes 60, 50, 10 from the newest, 60 stays, 50
    // exceeds the room of 40, and 10 goes too although it would fit.
    full = full || (i > 0 && pieces[i]->size > room);
    if (full)
      out.push_back(pieces[i]->name);
    else
      kept += pieces[i]->size;
  }
  return out;
}

std::vector<std::string> ToDelete(const std::vector<FolderEntry>& entries, const SweepPlan::Folder& folder,
                                  int64_t now) {
  std::vector<std::string> out = Expired(entries, folder.owner, folder.keepDays, now);
  if (folder.owner != LogOwner::Rotated || folder.maxBytes == 0) return out;
  // Expired pieces are taken out first, or one also past the total would be named twice.
  std::vector<FolderEntry> rest;
  for (const FolderEntry& e : entries)
    if (std::find(out.begin(), out.end(), e.name) == out.end()) rest.push_back(e);
  for (std::string& name : OverTotal(rest, folder.maxBytes)) out.push_back(std::move(name));
  return out;
}

std::string InFolder(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

namespace {

// Trims one folder; false once the pass is to stop.
bool Trim(const std::string& root, const SweepPlan::Folder& folder, int64_t now, ISweepFiles& files,
          const std::atomic<bool>& ending) {
  if (folder.keepDays <= 0 && folder.maxBytes == 0) return true;
  if (ending) return false;
  // A folder that can't be held is skipped, and the pass goes on to the next.
  if (!files.Hold(root, folder.path)) return true;
  for (const std::string& name : ToDelete(files.List(folder.path), folder, now)) {
    if (ending) return false;
    files.Delete(InFolder(folder.path, name));
  }
  return !ending;
}

}  // namespace

void RunSweep(const SweepPlan& plan, ISweepFiles& files, const std::atomic<bool>& ending) {
  for (const SweepPlan::Folder& f : plan.folders)
    if (!Trim(plan.root, f, plan.now, files, ending)) return;
  if (plan.plugins.empty() || plan.pluginKeepDays <= 0 || ending || !files.Hold(plan.root, plan.plugins)) return;
  // The listing is complete before the loop starts, since each Trim holds another folder in place
  // of this one.
  for (const FolderEntry& plugin : files.List(plan.plugins)) {
    // Through ".." the path would lead to the logs folder beside the plugins folder.
    if (!plugin.folder || plugin.link || plugin.name == "." || plugin.name == "..") continue;
    const std::string logs = InFolder(InFolder(plan.plugins, plugin.name), "logs");
    if (!Trim(plan.root, {logs, LogOwner::Plugins, plan.pluginKeepDays}, plan.now, files, ending)) return;
  }
}

}  // namespace zn

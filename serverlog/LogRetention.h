#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace zn {

// Which old log files are deleted: only files, only in the folders the
// table names, only by the names their writers give them, only once older
// than the days kept or, in the rotated pieces' folder, past its total
// size. Nothing else is ever deleted.

// One entry of a folder as the platform lists it.
struct FolderEntry {
  std::string name;
  bool folder = false;
  int64_t modifiedAt = 0;  // seconds since 1970
  uint64_t size = 0;       // a file's bytes
  // A reparse point (a junction, a symbolic link): it counts as a folder,
  // is never deleted and never walked into, whatever it points at.
  bool link = false;
};

// Whose files a folder holds, and so which names may go.
enum class LogOwner {
  Rotated,  // the guardian's own pieces of qconsole.log: qconsole-YYYYMMDD-HHMMSS.log
  Game,     // <game>\logs: the game's L<MMDD><nnn>.log
  Plugins,  // <game>\addons\<plugin>\logs: the plugin manager's L<YYYYMMDD>.log and error_<YYYYMMDD>.log
};

// Whether the owner writes files of that name (any letter case).
bool OwnersName(LogOwner owner, const std::string& name);

// The names of the entries to delete: files of the owner's names last
// written more than keepDays days before now. The newest such file of the
// game's or a plugin's folder is never among them, however old: its writer
// may still be appending to it. keepDays 0 keeps everything.
std::vector<std::string> Expired(const std::vector<FolderEntry>& entries, LogOwner owner, int32_t keepDays,
                                 int64_t now);

// The names of the rotated pieces past a total of maxBytes: the newest
// kept while they fit, then every older one, so the oldest go first. The
// newest piece is kept whatever its size (it is the one just rotated), so
// the folder holds at most the total and one piece. maxBytes 0 keeps all.
std::vector<std::string> OverTotal(const std::vector<FolderEntry>& entries, uint64_t maxBytes);

// Joined as the server program's path is: a folder that ends in a separator
// gives a doubled one, which the platform accepts.
std::string InFolder(const std::string& folder, const std::string& name);

// One deletion pass: the folders it trims, planned on the tick, and walked
// by whoever runs it (serverlog/LogSweeper.h), away from the tick.
struct SweepPlan {
  struct Folder {
    std::string path;
    LogOwner owner = LogOwner::Rotated;
    int32_t keepDays = 0;
    uint64_t maxBytes = 0;  // the rotated pieces' total; 0 none
  };
  std::vector<Folder> folders;
  // When not empty: the folder each of whose sub-folders' `logs` holds a
  // plugin's logs (<game>\addons), trimmed with pluginKeepDays.
  std::string plugins;
  int32_t pluginKeepDays = 0;
  int64_t now = 0;  // seconds since 1970, the files' ages are measured from
  // The server folder: every folder trimmed is reached from it, and must
  // lie inside it.
  std::string root;
};

// What one folder of a pass deletes, of the entries it lists: the expired,
// then, of the rest, those past the total.
std::vector<std::string> ToDelete(const std::vector<FolderEntry>& entries, const SweepPlan::Folder& folder,
                                  int64_t now);

// What a pass asks of the file system, each call one short request; all
// from the thread that runs it.
class ISweepFiles {
 public:
  virtual ~ISweepFiles() = default;
  // Holds the folder for the List and Delete calls that follow, as it is
  // now: false when it is missing, or when it or a folder on the way down
  // from root is a link, no folder, or not inside root (the layer keeps
  // what it refused, for the record). A folder swapped after it was held is
  // not the one the calls that follow reach.
  virtual bool Hold(const std::string& root, const std::string& folder) = 0;
  // The entries of the folder held last (that folder's path given again).
  virtual std::vector<FolderEntry> List(const std::string& folder) = 0;
  // Deletes a plain file of the folder held last, never a link or a folder.
  virtual bool Delete(const std::string& path) = 0;
  // The pass is over: nothing stays held until the next.
  virtual void Release() {}
};

// Runs a pass: each folder of the plan trimmed by ToDelete, and each
// plugin's `logs` by Expired. Each folder is held first and trimmed only
// when held: no link is walked into or through, and nothing outside the
// server folder is reached (a junction under addons or in place of a log
// folder may point
// anywhere, and the pass deletes as the service's account). `ending` is looked at before every
// request: once set, the pass stops there.
void RunSweep(const SweepPlan& plan, ISweepFiles& files, const std::atomic<bool>& ending);

}  // namespace zn

#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zn {

// Which old log files are deleted: only files, only in the folders the
// table names, only by the names their writers give them, only once older
// than the days kept. Nothing else is ever deleted.

// One entry of a folder as the platform lists it.
struct FolderEntry {
  std::string name;
  bool folder = false;
  int64_t modifiedAt = 0;  // seconds since 1970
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


}  // namespace zn

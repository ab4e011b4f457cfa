#pragma once
#include <optional>
#include <string>
#include <vector>

namespace zn {

// The set-aside folder's own list: the local system and the administrators
// alone, nothing inherited from the server folder, so a user who may write
// the server folder can neither plant a link in it nor change what a
// roll-back puts back.
inline constexpr char kSetAsideSddl[] = "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
// The journal's: the same, for a file.
inline constexpr char kJournalSddl[] = "O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)";

// The game folder's files a validating install rewrites and the operator
// edits: the game's list (which the plugin loader needs) and the text
// configuration at the folder's top.
bool GameConfigName(const std::string& fileName);

// What the set-aside holds, relative to the server folder: the engine's
// files there are, the game's server libraries, and with validation on the
// game folder's configuration files as well (names as found at its top).
std::vector<std::string> SetAsideNames(const std::vector<std::string>& engineFound, const std::string& game,
                                       const std::vector<std::string>& gameDlls,
                                       const std::vector<std::string>& gameTopFiles, bool validate);

// A folder the update acts in, as the platform found it.
struct FolderFacts {
  bool link = false;            // a reparse point (junction, symbolic link, mount point)
  bool inside = true;           // its final path lies below the folder it must lie below
  bool ownerTrusted = true;     // owned by the local system or the administrators
  bool othersMayChange = false; // its list lets another account write, delete or change it
};
// Why the update will not act in it; none when it may.
std::optional<std::string> FolderRefusal(const FolderFacts& facts);

}  // namespace zn

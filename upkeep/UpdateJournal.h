#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zn {

// The update's own account of where it stands, kept on disk in the server
// folder so that a guardian that died mid-way (a crash, a power loss, a
// reboot) finds at its next start what it was doing: which builds, which
// phase, and which files it set aside. Written new and renamed over the old
// one at each phase, so a reader sees one whole account or the one before.
struct UpdateJournal {
  enum Phase {
    SettingAside,  // the engine's files are being copied aside; nothing installed
    Installing,    // the client may have written part of the new build
    Verifying,     // the new build is installed and waits for its first answer
    PuttingBack,   // the set-aside files go back over the server folder
    Accepted,      // the new build answered: nothing is left to do but remove the journal
  };
  Phase phase = SettingAside;
  uint64_t oldBuild = 0, newBuild = 0;
  // The files set aside, relative to the server folder and to the set-aside
  // folder alike: the only names ever put back or deleted there.
  std::vector<std::string> files = {};
  // The old build answered the server's query before the update: only then
  // is the new one judged by its silence.
  bool oldAnswered = false;
  bool operator==(const UpdateJournal&) const = default;
};

inline constexpr char kJournalFile[] = "ZNTP.UPDATE.JOURNAL";
// Far above what an install sets aside, so a journal that lists more is not ours.
inline constexpr size_t kJournalMaxFiles = 4096;
inline constexpr size_t kJournalMaxBytes = 1 << 20;

std::string JournalText(const UpdateJournal& journal);
// None for a text that is not one whole journal: torn, garbled, a name that
// leads out of the server folder, a phase or build it does not know.
std::optional<UpdateJournal> ReadJournal(const std::string& text);

// A name the update may act on below the server folder: relative, no part
// that is empty, "." or "..", no drive, stream or device syntax, printable.
bool RelativeNameSound(const std::string& name);

// What the start does with a journal it finds, before the first launch.
enum class JournalResume {
  None,       // no journal: nothing was under way
  PutBack,    // set aside, installing or putting back: the old files go back first
  Verify,     // the new build is judged at the first launch as if never stopped
  Clear,      // accepted: only the journal is left to remove
  Unreadable, // a journal that does not read: nothing is deleted or put back, no update runs
};
JournalResume ResumeOf(const std::optional<std::string>& text, UpdateJournal& journal);

}  // namespace zn

#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/AnsiText.h"
#include "record/EventRecord.h"
#include "access/FileAccess.h"
#include "guardian/Outcome.h"
#include "guardian/Watch.h"

namespace zn {

// The check of the server's files at install and before every launch: does
// anyone but the trusted accounts may change HLDS.EXE or the folder that
// holds it? It only tells. The folder's list is never changed by the
// guardian: the server writes its own logs and configuration there, and the
// operator knows which accounts the server's files need.

// What the platform tells about files and accounts.
class IFileAccess {
 public:
  virtual ~IFileAccess() = default;
  // The owner and list of a file or folder; none when they cannot be read.
  virtual std::optional<AccessList> Read(const std::string& path) = 0;
  // The names of a folder's entries (no links among them) of one kind:
  // its files or its folders; none when it cannot be listed.
  virtual std::vector<std::string> Names(const std::string& folder, bool folders) = 0;
  // "Everyone", "BUILTIN\Users" ...; the identifier itself when unknown.
  virtual std::string AccountName(const std::string& sid) = 0;
};

// One file or folder that someone else may change.
struct PermissiveFile {
  // The guardian's console companion runs elevated whenever an administrator
  // types "Zenthrop" in the folder, so it counts as the server's files do;
  // the game's update client, and the folder it loads its libraries from and
  // updates itself in, run as the guardian's account at every check.
  // Loaded and ClientLoaded: what the server loads (the engine's
  // libraries, the game's dlls folder and libraries, the plugins' dlls
  // folders and libraries) and the libraries beside the client.
  enum Kind { Folder, Server, Companion, UpdateFolder, UpdateProgram, Loaded, ClientLoaded };
  std::string path;
  Kind kind = Server;
  std::vector<ForeignRight> rights;
};

struct PermissiveServer {
  std::string folder;                 // the server folder as the settings name it
  std::string companion;              // the guardian's companion as given, whatever its list
  std::vector<PermissiveFile> files;  // the folder first, then HLDS.EXE, the companion, the update client's folder and program
  explicit operator bool() const { return !files.empty(); }
};

// The folder and its HLDS.EXE, and the guardian's companion when a path is
// given for it, and the update client (更新程序) and its folder when one is
// named, each when someone else may change it. The program is named
// with one separator after the folder, also when the folder ends in one
// ("C:\HLDS\" gives "C:\HLDS\HLDS.EXE"): the name goes into the warnings a
// person reads. A file that is not there is not told: a copy without its
// companion is no fault.
// With a game folder named (the -game of the parameters), also what the
// server loads from it.
PermissiveServer CheckServerFiles(const std::string& serverFolder, IFileAccess& access, LeadByteRule isLead,
                                  const std::string& companion = {}, const std::string& updateProgram = {},
                                  const std::string& game = {});

// The update client alone: its folder and program, as CheckServerFiles
// finds them.
PermissiveServer CheckClientFiles(const std::string& updateProgram, IFileAccess& access, LeadByteRule isLead);

// The accounts by name: "Everyone, BUILTIN\Users".
std::string AccountsText(const PermissiveFile& file, IFileAccess& access);

// The commands, for an elevated command prompt, that leave the folder to the
// system and the administrators (the users may still read and run it, and
// an owner below it gets no more than that from being the owner), take away
// what was set for the other accounts on it, hand everything below it to
// the administrators and let it inherit that list (a file a user made while
// the folder was open is theirs to open up again otherwise); the guardian's
// own files then get their protected lists back. The companion gets the
// program's list as its own, since its folder may be another; the update
// client's folder is fixed as the server folder is. A drive's root is fixed
// on itself only: nothing below a whole drive is touched.
std::vector<std::string> FixCommands(const PermissiveServer& server, LeadByteRule isLead);

// What is told, one per file: the file, the accounts, and the commands that
// fix it; and the restart record's warnings for them.
std::vector<Outcome> PermissiveOutcomes(const PermissiveServer& server, IFileAccess& access, LeadByteRule isLead);
std::vector<EventEntry> PermissiveEntries(const PermissiveServer& server, IFileAccess& access, LeadByteRule isLead);

// The launch check, a watch that only looks before launches: each file is
// told about at most once a day, so a server that is relaunched every second
// does not repeat it every second.
class DailyFilesCheck final : public IWatch {
 public:
  using Clock = std::function<uint64_t()>;  // milliseconds, never going back
  static constexpr uint64_t kDayMs = 24ull * 60 * 60 * 1000;

  // companion: the path of the guardian's console companion, or none.
  DailyFilesCheck(IFileAccess& access, Clock clock, LeadByteRule isLead, std::string companion = {})
      : access_(access), clock_(std::move(clock)), isLead_(isLead), companion_(std::move(companion)) {}

  // The outcomes for the files of the server that someone else may change
  // and that were not told about within the last day; telling them is the
  // caller's.
  std::vector<Outcome> Due(const std::string& serverFolder, const std::string& updateProgram = {},
                           const std::string& game = {});

  std::vector<Outcome> AtLaunch(const sServerCFG& settings) override;
  std::optional<Outcome> Look(const WatchedServer&, const sServerCFG&) override { return std::nullopt; }

 private:
  IFileAccess& access_;
  Clock clock_;
  LeadByteRule isLead_;
  std::string companion_;
  std::map<std::string, uint64_t> told_;  // by path: when
};

}  // namespace zn

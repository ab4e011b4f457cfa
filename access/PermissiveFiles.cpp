#include "access/PermissiveFiles.h"

#include <algorithm>

#include "guardian/ServerProgram.h"
#include "settings/SettingsEncoding.h"
#include "settings/SettingsKeys.h"
#include "settings/ServerPort.h"

namespace zn {
namespace {

void CheckOne(PermissiveServer& server, const std::string& path, PermissiveFile::Kind kind, IFileAccess& access) {
  std::optional<AccessList> list = access.Read(path);
  if (!list) return;  // a folder or program that is not there is the launch's business
  std::vector<ForeignRight> rights = ForeignChangeRights(*list);
  if (!rights.empty()) server.files.push_back({path, kind, std::move(rights)});
}

// The folder without the separators it ends in; a trail byte that is a
// backslash belongs to its character.
std::string WithoutEndSeparators(const std::string& folder, LeadByteRule isLead) {
  std::string f = folder;
  while (!f.empty() && FindLastChar(f, "\\/", isLead) == f.size() - 1) f.pop_back();
  return f;
}

// The folder as one token of a command line: without the separators it ends
// in, since a backslash before the closing quotation mark would escape it;
// a drive alone keeps its root as "C:\.".
std::string QuotedFolder(const std::string& folder, LeadByteRule isLead) {
  std::string f = WithoutEndSeparators(folder, isLead);
  if (f.empty() || f.back() == ':') f += "\\.";
  return '"' + f + '"';
}

const PermissiveFile* Find(const PermissiveServer& server, PermissiveFile::Kind kind) {
  auto it = std::find_if(server.files.begin(), server.files.end(),
                         [&](const PermissiveFile& f) { return f.kind == kind; });
  return it == server.files.end() ? nullptr : &*it;
}

bool OwnedByOther(const PermissiveFile* file) {
  return file && std::any_of(file->rights.begin(), file->rights.end(), [](const ForeignRight& r) { return r.asOwner; });
}

inline constexpr char kSetOwner[] = " /setowner *S-1-5-32-544";

// Entries set on a file or folder itself survive the inheritance's removal.
// The users' are replaced by the grant that follows, so they are not
// removed first.
void RemoveExplicit(std::vector<std::string>& commands, const std::string& quoted, const PermissiveFile* file) {
  std::string remove;
  if (file)
    for (const ForeignRight& r : file->rights)
      if (r.explicitEntry && r.sid != Sid::Users) remove += " *" + r.sid;
  if (!remove.empty()) commands.push_back("icacls " + quoted + " /remove:g" + remove);
}

// The program's own protected list, as the install gives it.
void FixCompanion(std::vector<std::string>& commands, const PermissiveFile& companion) {
  const std::string file = '"' + companion.path + '"';
  RemoveExplicit(commands, file, &companion);
  commands.push_back("icacls " + file + " /inheritance:r /grant:r *S-1-5-18:F *S-1-5-32-544:F *S-1-5-32-545:RX");
  if (OwnedByOther(&companion)) commands.push_back("icacls " + file + kSetOwner);
}

// The folder's own list: the users may read and run what is in it, and an
// owner of anything below it (OWNER RIGHTS, inherit-only) no more than that.
inline constexpr char kFolderGrant[] =
    " /inheritance:r /grant:r *S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX"
    " *S-1-3-4:(OI)(CI)(IO)RX";

// A folder left to the system and the administrators, and everything below
// it handed to the administrators and reset to inherit that list: a file or
// folder someone made while it was open (a planted DLL, an addons folder)
// would otherwise stay theirs, and an owner may always open it up again.
// A drive's root only on itself, and its program as before.
void FixFolder(std::vector<std::string>& commands, const std::string& folder, const PermissiveFile* onFolder,
               const std::string& program, const PermissiveFile* onProgram, bool whole) {
  RemoveExplicit(commands, folder, onFolder);
  commands.push_back("icacls " + folder + kFolderGrant);
  if (!whole) {
    if (OwnedByOther(onFolder)) commands.push_back("icacls " + folder + kSetOwner);
    if (onProgram) {
      commands.push_back("icacls " + program + " /reset");
      if (OwnedByOther(onProgram)) commands.push_back("icacls " + program + kSetOwner);
    }
    return;
  }
  const std::string inside = folder.substr(0, folder.size() - 1) + "\\*\"";
  commands.push_back("icacls " + folder + kSetOwner + " /T /C");
  commands.push_back("icacls " + inside + " /reset /T /C");
}

// The guardian's own files beside its companion get their protected lists
// back after a reset of what holds them; a file that is not there is
// reported by icacls and passed over (/C).
void ProtectGuardianFiles(std::vector<std::string>& commands, const std::string& companion, LeadByteRule isLead) {
  const size_t cut = FindLastChar(companion, "\\/", isLead);
  if (companion.empty() || cut == std::string::npos) return;
  const std::string folder = companion.substr(0, cut + 1);
  const size_t dot = companion.rfind('.');
  const std::string program = (dot != std::string::npos && dot > cut ? companion.substr(0, dot) : companion) + ".exe";
  for (const std::string& file : {program, companion})
    commands.push_back("icacls \"" + file + "\" /inheritance:r /grant:r *S-1-5-18:F *S-1-5-32-544:F *S-1-5-32-545:RX /C");
  const std::string settings = folder + kSettingsFileName;
  for (const std::string& file : {settings, settings + kUtf8CopySuffix})
    commands.push_back("icacls \"" + file + "\" /inheritance:r /grant:r *S-1-5-18:F *S-1-5-32-544:F /C");
}

// Whether the folder is a whole drive ("C:\", "C:"), whose contents are
// never reset.
bool DriveRoot(const std::string& quoted) { return quoted.size() >= 4 && quoted.compare(quoted.size() - 4, 4, ":\\.\"") == 0; }

// The engine's libraries the server program loads from its folder.
constexpr const char* kEngineLibraries[] = {"swds.dll",  "steam_api.dll", "steamclient.dll",
                                            "tier0.dll", "vstdlib.dll",   "filesystem_stdio.dll"};
// A folder of hundreds of libraries is told by its first ones.
constexpr size_t kLibrariesLooked = 64;

bool Library(const std::string& name) {
  if (name.size() < 5) return false;
  std::string end = name.substr(name.size() - 4);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".dll";
}

// A folder of libraries and each library in it.
void CheckLibraries(PermissiveServer& server, const std::string& folder, PermissiveFile::Kind kind,
                    IFileAccess& access) {
  CheckOne(server, folder, kind, access);
  size_t looked = 0;
  for (const std::string& name : access.Names(folder, false))
    if (Library(name) && looked++ < kLibrariesLooked) CheckOne(server, folder + "\\" + name, kind, access);
}

// What the server loads: the engine's libraries beside it, the game's dlls
// and each plugin's (<game>\addons\<plugin>\dlls).
void CheckLoaded(PermissiveServer& server, const std::string& folder, const std::string& game, IFileAccess& access) {
  for (const char* name : kEngineLibraries) CheckOne(server, folder + "\\" + name, PermissiveFile::Loaded, access);
  if (game.empty()) return;
  const std::string gameFolder = folder + "\\" + game;
  CheckLibraries(server, gameFolder + "\\dlls", PermissiveFile::Loaded, access);
  const std::string addons = gameFolder + "\\addons";
  CheckOne(server, addons, PermissiveFile::Loaded, access);
  for (const std::string& plugin : access.Names(addons, true))
    CheckLibraries(server, addons + "\\" + plugin + "\\dlls", PermissiveFile::Loaded, access);
}

}  // namespace

PermissiveServer CheckServerFiles(const std::string& serverFolder, IFileAccess& access, LeadByteRule isLead,
                                  const std::string& companion, const std::string& updateProgram,
                                  const std::string& game) {
  PermissiveServer server;
  server.folder = serverFolder;
  server.companion = companion;
  if (!serverFolder.empty()) CheckOne(server, serverFolder, PermissiveFile::Folder, access);
  CheckOne(server, ServerProgramPath(WithoutEndSeparators(serverFolder, isLead)), PermissiveFile::Server, access);
  if (!serverFolder.empty()) CheckLoaded(server, WithoutEndSeparators(serverFolder, isLead), game, access);
  if (!companion.empty()) CheckOne(server, companion, PermissiveFile::Companion, access);
  for (PermissiveFile& f : CheckClientFiles(updateProgram, access, isLead).files) server.files.push_back(std::move(f));
  return server;
}

PermissiveServer CheckClientFiles(const std::string& updateProgram, IFileAccess& access, LeadByteRule isLead) {
  PermissiveServer client;
  if (const size_t cut = FindLastChar(updateProgram, "\\/", isLead); cut != std::string::npos && cut > 0) {
    CheckOne(client, updateProgram.substr(0, cut), PermissiveFile::UpdateFolder, access);
    CheckOne(client, updateProgram, PermissiveFile::UpdateProgram, access);
    // The client loads its libraries from its own folder.
    const std::string folder = updateProgram.substr(0, cut);
    size_t looked = 0;
    for (const std::string& name : access.Names(folder, false))
      if (Library(name) && looked++ < kLibrariesLooked)
        CheckOne(client, folder + "\\" + name, PermissiveFile::ClientLoaded, access);
  }
  return client;
}

std::string AccountsText(const PermissiveFile& file, IFileAccess& access) {
  std::string out;
  for (const ForeignRight& r : file.rights) {
    if (!out.empty()) out += ", ";
    out += access.AccountName(r.sid);
  }
  return out;
}

std::vector<std::string> FixCommands(const PermissiveServer& server, LeadByteRule isLead) {
  std::vector<std::string> commands;
  if (!server) return commands;
  // Each part only when one of its files is found: a companion or client
  // alone leaves a sound server folder as it is.
  const PermissiveFile* onFolder = Find(server, PermissiveFile::Folder);
  const PermissiveFile* onProgram = Find(server, PermissiveFile::Server);
  bool reset = false;  // a folder's contents handed over and reset
  if (onFolder || onProgram || Find(server, PermissiveFile::Loaded)) {
    const std::string folder = QuotedFolder(server.folder, isLead);
    FixFolder(commands, folder, onFolder, '"' + ServerProgramPath(folder.substr(1, folder.size() - 2)) + '"',
              onProgram, !DriveRoot(folder));
    reset = reset || !DriveRoot(folder);
  }
  if (const PermissiveFile* onCompanion = Find(server, PermissiveFile::Companion)) FixCompanion(commands, *onCompanion);
  const PermissiveFile* onClientFolder = Find(server, PermissiveFile::UpdateFolder);
  const PermissiveFile* onClient = Find(server, PermissiveFile::UpdateProgram);
  const PermissiveFile* onClientLibrary = Find(server, PermissiveFile::ClientLoaded);
  if (onClientFolder || onClient || onClientLibrary) {
    const std::string& client = (onClient ? onClient : onClientFolder ? onClientFolder : onClientLibrary)->path;
    const std::string clientFolder = onClientFolder ? onClientFolder->path
                                                    : client.substr(0, FindLastChar(client, "\\/", isLead));
    const std::string quoted = QuotedFolder(clientFolder, isLead);
    FixFolder(commands, quoted, onClientFolder, '"' + client + '"', onClient, !DriveRoot(quoted));
    reset = reset || !DriveRoot(quoted);
  }
  if (reset) ProtectGuardianFiles(commands, server.companion, isLead);
  return commands;
}

std::vector<Outcome> PermissiveOutcomes(const PermissiveServer& server, IFileAccess& access, LeadByteRule isLead) {
  std::string fix;
  for (const std::string& c : FixCommands(server, isLead)) {
    if (!fix.empty()) fix += "\r\n";
    fix += c;
  }
  std::vector<Outcome> outcomes;
  for (const PermissiveFile& f : server.files)
    outcomes.push_back({.kind = Outcome::FilesPermissive, .file = f.path, .accounts = AccountsText(f, access), .fix = fix});
  return outcomes;
}

std::vector<EventEntry> PermissiveEntries(const PermissiveServer& server, IFileAccess& access, LeadByteRule isLead) {
  std::vector<EventEntry> entries;
  for (const Outcome& o : PermissiveOutcomes(server, access, isLead)) entries.push_back(FilesPermissiveEntry(o));
  return entries;
}

std::vector<Outcome> DailyFilesCheck::AtLaunch(const sServerCFG& settings) {
  return Due(settings.ServerPath, settings.UpdateProgram, GameFolderOf(settings.ServerParams));
}

std::vector<Outcome> DailyFilesCheck::Due(const std::string& serverFolder, const std::string& updateProgram,
                                          const std::string& game) {
  PermissiveServer server = CheckServerFiles(serverFolder, access_, isLead_, companion_, updateProgram, game);
  const uint64_t now = clock_();
  std::erase_if(server.files, [&](const PermissiveFile& f) {
    auto it = told_.find(f.path);
    if (it != told_.end() && now - it->second < kDayMs) return true;
    told_[f.path] = now;
    return false;
  });
  return PermissiveOutcomes(server, access_, isLead_);
}

}  // namespace zn

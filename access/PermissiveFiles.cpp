#include "access/PermissiveFiles.h"

#include <algorithm>

#include "guardian/ServerProgram.h"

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

// A folder left to the system and the administrators (the users may still
// read and run what is in it), and its program inheriting that list.
void FixFolder(std::vector<std::string>& commands, const std::string& folder, const PermissiveFile* onFolder,
               const std::string& program, const PermissiveFile* onProgram) {
  RemoveExplicit(commands, folder, onFolder);
  commands.push_back("icacls " + folder +
                     " /inheritance:r /grant:r *S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX");
  if (OwnedByOther(onFolder)) commands.push_back("icacls " + folder + kSetOwner);
  if (onProgram) {
    commands.push_back("icacls " + program + " /reset");
    if (OwnedByOther(onProgram)) commands.push_back("icacls " + program + kSetOwner);
  }
}

}  // namespace

PermissiveServer CheckServerFiles(const std::string& serverFolder, IFileAccess& access, LeadByteRule isLead,
                                  const std::string& companion, const std::string& updateProgram) {
  PermissiveServer server;
  server.folder = serverFolder;
  if (!serverFolder.empty()) CheckOne(server, serverFolder, PermissiveFile::Folder, access);
  CheckOne(server, ServerProgramPath(WithoutEndSeparators(serverFolder, isLead)), PermissiveFile::Server, access);
  if (!companion.empty()) CheckOne(server, companion, PermissiveFile::Companion, access);
  for (PermissiveFile& f : CheckClientFiles(updateProgram, access, isLead).files) server.files.push_back(std::move(f));
  return server;
}

PermissiveServer CheckClientFiles(const std::string& updateProgram, IFileAccess& access, LeadByteRule isLead) {
  PermissiveServer client;
  if (const size_t cut = FindLastChar(updateProgram, "\\/", isLead); cut != std::string::npos && cut > 0) {
    CheckOne(client, updateProgram.substr(0, cut), PermissiveFile::UpdateFolder, access);
    CheckOne(client, updateProgram, PermissiveFile::UpdateProgram, access);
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
  if (onFolder || onProgram) {
    const std::string folder = QuotedFolder(server.folder, isLead);
    FixFolder(commands, folder, onFolder, '"' + ServerProgramPath(folder.substr(1, folder.size() - 2)) + '"',
              onProgram);
  }
  if (const PermissiveFile* onCompanion = Find(server, PermissiveFile::Companion)) FixCompanion(commands, *onCompanion);
  const PermissiveFile* onClientFolder = Find(server, PermissiveFile::UpdateFolder);
  const PermissiveFile* onClient = Find(server, PermissiveFile::UpdateProgram);
  if (onClientFolder || onClient) {
    const std::string& client = (onClient ? onClient : onClientFolder)->path;
    const std::string clientFolder = onClientFolder ? onClientFolder->path
                                                    : client.substr(0, FindLastChar(client, "\\/", isLead));
    FixFolder(commands, QuotedFolder(clientFolder, isLead), onClientFolder, '"' + client + '"', onClient);
  }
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

std::vector<Outcome> DailyFilesCheck::Due(const std::string& serverFolder, const std::string& updateProgram) {
  PermissiveServer server = CheckServerFiles(serverFolder, access_, isLead_, companion_, updateProgram);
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

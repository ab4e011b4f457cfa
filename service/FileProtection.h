#pragma once
#include <cstdint>
#include <string>

#include "access/PermissiveFiles.h"
#include "service/ServiceActions.h"
#include "settings/SettingsFileList.h"

namespace zn {

// What the install adds for the files the guardian runs: its own program and
// settings file get a list of their own, and the server's files are checked.
// The guardian runs as the local system account and starts what its
// settings file names, so an ordinary user who may change either file may
// run any program as the system.

// The descriptors, owner and list: the system and the Administrators group
// have full control, the owner is the Administrators group (an owner may
// always rewrite the list), and nothing is inherited from the folder. The
// users may read and run the program, so the window still opens for them;
// the settings file is none of theirs, it may hold secrets.
inline constexpr char kProgramFileSddl[] = "O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FRFX;;;BU)";
// kSettingsFileSddl: settings/SettingsFileList.h, which the settings file's
// own copies use as well.

// The console companion beside the program is what a console runs for
// "Zenthrop /Install" (the shells prefer a .com), elevated: it is the
// program's to protect as the program itself. A copy shipped without it
// misses nothing.
struct ProtectedFile {
  enum Which { Program, Settings, Companion };
  Which which;
  const char* sddl;
};
inline constexpr ProtectedFile kProtectedFiles[] = {
    {ProtectedFile::Program, kProgramFileSddl},
    {ProtectedFile::Settings, kSettingsFileSddl},
    {ProtectedFile::Companion, kProgramFileSddl},
};

// The companion of a program: the same folder and base name, ".com".
std::string CompanionPath(const std::string& programPath);

// The platform's files: their lists, and the one change the install makes.
class IFileSecurity : public IFileAccess {
 public:
  // Gives the file the descriptor's owner and its list, protected from the
  // folder's; 0, or the platform's error.
  virtual uint32_t Protect(const std::string& path, const char* sddl) = 0;
  virtual std::string ErrorDescription(uint32_t code) = 0;
};

// The operator's warning: which of the server's files others may change,
// and the commands that fix it.
std::string PermissiveMessage(const PermissiveServer& server, IFileAccess& access, LeadByteRule isLead);

// The restart record's entry for a file the install could not protect.
EventEntry UnprotectedFileEntry(const std::string& path, const std::string& error);

// The install action, then, once it has registered the service, the file
// steps: the program file, its companion and settingsFile are protected, and
// when others may change the server's files or the companion the record gets
// a warning under the new
// service's source and an operator one more message, after the action's
// own. An install that registers nothing (refused, or over an existing
// registration) changes no file. Nothing here changes the action's steps or
// messages.
void InstallProtectingFiles(IServiceManager& scm, IRegistrationHost& host, IFileSecurity& files, bool byOperator,
                            const std::string& settingsFile);

}  // namespace zn

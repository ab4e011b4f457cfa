/*
 * Wraps the install action so that file protection follows only a registration that succeeded.
 * InstallProtectingFiles hands the action a forwarding service manager that notes the created
 * name, then sets the lists on the program, settings and companion files, and last checks the
 * server's files. Failures and findings go to the record under that name; they do not undo the
 * install.
 */
#include "service/FileProtection.h"

#include <vector>

#include "framework/CommandLine.h"

namespace zn {
namespace {

constexpr uint32_t kErrorFileNotFound = 2;

// Passes every call on and remembers the name of the service it created,
// so the file steps follow only an install that registered one.
class CreationNoted final : public IServiceManager {
 public:
  explicit CreationNoted(IServiceManager& inner) : inner_(inner) {}
  std::vector<std::string> ServiceNames() override { return inner_.ServiceNames(); }
  bool CommandLine(const std::string& name, std::string& text) override { return inner_.CommandLine(name, text); }
  ServiceRef Open(const std::string& name, uint32_t access) override { return inner_.Open(name, access); }
  ServiceRef Create(const ServiceRecord& record) override {
    ServiceRef service = inner_.Create(record);
    // A null reference means the creation failed, so the name stays empty and the caller stops
    // before touching a file.
    if (service) created = record.name;
    return service;
  }
  bool Start(ServiceRef service) override { return inner_.Start(service); }
  bool Stop(ServiceRef service) override { return inner_.Stop(service); }
  bool Stopped(ServiceRef service) override { return inner_.Stopped(service); }
  bool Delete(ServiceRef service) override { return inner_.Delete(service); }
  void Close(ServiceRef service) override { inner_.Close(service); }
  uint32_t LastError() override { return inner_.LastError(); }

  std::string created;

 private:
  IServiceManager& inner_;
};

}  // namespace

std::string PermissiveMessage(const PermissiveServer& server, IFileAccess& access, LeadByteRule isLead) {
  std::string text = "安全警告：CS服务器文件夹 " + server.folder + " 的权限不安全。\r\n\r\n";
  for (const PermissiveFile& f : server.files) text += f.path + " 可被 " + AccountsText(f, access) + " 修改。\r\n";
  text +=
      "\r\n守护者以系统账户运行CS服务器，能修改这些文件的人就能以系统权限运行任何程序。"
      "请在以管理员身份运行的命令提示符中执行：\r\n\r\n";
  for (const std::string& c : FixCommands(server, isLead)) text += c + "\r\n";
  return text;
}

std::string CompanionPath(const std::string& programPath) {
  // The '.' is no GBK trail byte, nor are the letters after it.
  std::string path = programPath;
  // Any letter case matches: "guard.EXE" becomes "guard.com". A path without that ending keeps its
  // whole name, so "guard" also gives "guard.com", and a bare ".exe" is too short to be cut.
  if (path.size() > 4 && AsciiUpper(path.substr(path.size() - 4)) == ".EXE") path.resize(path.size() - 4);
  return path + ".com";
}

EventEntry UnprotectedFileEntry(const std::string& path, const std::string& error) {
  return {EventId::FileNotProtected, EventType::Warning, {path, error}};
}

void InstallProtectingFiles(IServiceManager& scm, IRegistrationHost& host, IFileSecurity& files, bool byOperator,
                            const std::string& settingsFile) {
  CreationNoted noted(scm);
  InstallAction(noted, host, byOperator);
  if (noted.created.empty()) return;
  // The new service's own source, which the record's setup has just made.
  const std::string& source = noted.created;

  const std::string program = host.ProgramPath(), companion = CompanionPath(program);
  for (const ProtectedFile& f : kProtectedFiles) {
    const std::string& path = f.which == ProtectedFile::Program    ? program
                              : f.which == ProtectedFile::Settings ? settingsFile
                                                                   : companion;
    // One file's error does not stop the loop; the remaining files still get their lists.
    const uint32_t error = files.Protect(path, f.sddl);
    // Only a companion that is not there (error 2) passes silently. The same error for the program
    // or the settings file is recorded, as is any other error for the companion.
    if (error && !(f.which == ProtectedFile::Companion && error == kErrorFileNotFound))
      host.Record(source, UnprotectedFileEntry(path, ErrorText(error, files.ErrorDescription(error))));
  }

  // Runs after the loop, so the companion is judged by the list it has just been given.
  const PermissiveServer server = CheckServerFiles(host.ServerFolderText(), files, host.LeadBytes(), companion);
  if (!server) return;
  // Recorded whoever started the install; the message box below is for an operator only.
  for (const EventEntry& e : PermissiveEntries(server, files, host.LeadBytes())) host.Record(source, e);
  if (byOperator) host.ShowMessage(PermissiveMessage(server, files, host.LeadBytes()));
}

}  // namespace zn

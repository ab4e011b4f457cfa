#pragma once
// The file system's access lists in memory, and the install's protection of
// files, logged into a list the caller hands over.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "access/FileAccess.h"
#include "service/FileProtection.h"

struct FakeFiles final : zn::IFileSecurity {
  std::map<std::string, zn::AccessList> lists;  // by path; others cannot be read
  std::map<std::string, uint32_t> protectErrors;
  std::vector<std::string>* log = nullptr;
  int reads = 0;

  std::optional<zn::AccessList> Read(const std::string& path) override {
    ++reads;
    auto it = lists.find(path);
    if (it == lists.end()) return std::nullopt;
    return it->second;
  }
  // The entries below a folder are the paths of lists that lie in it; a
  // folder is one that has an entry of its own below it, or is in folders.
  std::vector<std::string> folders;
  std::vector<std::string> Names(const std::string& folder, bool wantFolders) override {
    std::vector<std::string> out;
    const std::string prefix = folder + "\\";
    for (const auto& [path, list] : lists) {
      if (path.rfind(prefix, 0) != 0 || path.find('\\', prefix.size()) != std::string::npos) continue;
      const bool isFolder = std::find(folders.begin(), folders.end(), path) != folders.end();
      if (isFolder == wantFolders) out.push_back(path.substr(prefix.size()));
    }
    return out;
  }
  std::string AccountName(const std::string& sid) override {
    if (sid == zn::Sid::Everyone) return "Everyone";
    if (sid == zn::Sid::Users) return "BUILTIN\\Users";
    if (sid == zn::Sid::AuthenticatedUsers) return "NT AUTHORITY\\Authenticated Users";
    return sid;
  }
  uint32_t Protect(const std::string& path, const char* sddl) override {
    if (log) log->push_back("protect " + path + " " + sddl);
    auto it = protectErrors.find(path);
    return it == protectErrors.end() ? 0 : it->second;
  }
  std::string ErrorDescription(uint32_t code) override { return code == 5 ? "拒绝访问。" : ""; }

  // The lists a folder and its program have when only the trusted may change them.
  static zn::AccessList Hardened() {
    zn::AccessList l;
    l.owner = zn::Sid::Administrators;
    l.entries = {{false, zn::Sid::LocalSystem, 0x1F01FF, false, false},
                 {false, zn::Sid::Administrators, 0x1F01FF, false, false},
                 {false, zn::Sid::Users, 0x1200A9, false, false}};
    return l;
  }
  static zn::AccessList With(zn::AccessList l, const std::string& sid, uint32_t mask, bool inherited = true) {
    l.entries.push_back({false, sid, mask, false, inherited});
    return l;
  }
};

/*
 * Works out which service name a copy of the program owns or may take, and whether its server
 * clashes with one another copy guards. Family turns the manager's service list into members
 * sorted by number; OwnInstance, PlanInstall and FindClash walk that list, with path comparison
 * and file existence passed in as functions. A clash becomes an InstallRefusal, which the last
 * three functions turn into a message, an entry and the source for it. Nothing is kept between
 * calls, so a list from Family is only as current as the moment it was read.
 */
#include "service/Instances.h"

#include <algorithm>

#include "framework/CommandLine.h"
#include "guardian/ServerProgram.h"
#include "guardian/ServiceIdentity.h"
#include "settings/ServerCFG.h"

namespace zn {
namespace {

// Names are upper-cased before they are compared with this, so it must itself be upper case.
constexpr std::string_view kFamily = kServiceName;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string InstanceName(int number) {
  std::string name(kFamily);
  if (number != kFirstInstance) name += std::to_string(number);
  return name;
}

int InstanceNumber(std::string_view name) {
  if (name.size() < kFamily.size() || AsciiUpper(std::string(name.substr(0, kFamily.size()))) != kFamily) return 0;
  std::string_view digits = name.substr(kFamily.size());
  if (digits.empty()) return kFirstInstance;
  // "ZNTP1" would be a second name for the first; a leading zero a second
  // spelling of another number.
  if (digits.size() > 2 || digits[0] == '0' || !std::all_of(digits.begin(), digits.end(), IsDigit)) return 0;
  // At most two digits reach this loop, so n cannot overflow: "42" gives 4, then 4 * 10 + 2 = 42.
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  // A lone "1" passes the digit checks and is turned away here.
  return n > kFirstInstance && n <= kLastInstance ? n : 0;
}

std::string InstanceDisplayName(int number) {
  std::string name = kServiceDisplayName;
  if (number != kFirstInstance) name.append(" ").append(std::to_string(number));
  return name;
}

std::string InstanceDescription(int number, const std::string& serverFolder) {
  if (number == kFirstInstance) return {};
  return "守护 " + serverFolder + " 中的CS服务器";
}

std::vector<FamilyMember> Family(IServiceDirectory& directory) {
  std::vector<FamilyMember> family;
  for (const std::string& name : directory.ServiceNames()) {
    FamilyMember m;
    m.number = InstanceNumber(name);
    // Zero marks a name outside the family, so unrelated services are dropped before their command
    // lines are asked for.
    if (!m.number) continue;
    m.name = name;
    std::string commandLine;
    // An unreadable member stays in the list with an empty program: its number is still taken,
    // though it cannot be matched to a copy.
    m.readable = directory.CommandLine(name, commandLine);
    if (m.readable) {
      // Split as the started program's own run-time library splits it.
      std::vector<std::string> args = SplitCommandLine(commandLine);
      if (!args.empty()) m.program = args[0];
    }
    family.push_back(std::move(m));
  }
  // PlanInstall's search for a gap and OwnInstance's choice of the lowest number both rely on this
  // order.
  std::sort(family.begin(), family.end(),
            [](const FamilyMember& a, const FamilyMember& b) { return a.number < b.number; });
  return family;
}

FamilyMember OwnInstance(const std::vector<FamilyMember>& family, const std::string& programPath,
                         const SamePathFn& samePath) {
  for (const FamilyMember& m : family)
    if (m.readable && !m.program.empty() && samePath(m.program, programPath)) return m;
  return {};
}

bool Stale(const FamilyMember& member, const FileExistsFn& fileExists) {
  return member.readable && (member.program.empty() || !fileExists(member.program));
}

// Tries the copy's own registration, then a stale member, then the lowest gap, and gives Full when
// none is left.
InstallPlan PlanInstall(const std::vector<FamilyMember>& family, const std::string& programPath,
                        const SamePathFn& samePath, const FileExistsFn& fileExists) {
  if (FamilyMember own = OwnInstance(family, programPath, samePath)) return {InstallPlan::Own, own.number, own.name};
  // A stale member first: left alone it would fail at every boot for good.
  for (const FamilyMember& m : family)
    if (Stale(m, fileExists)) return {InstallPlan::Stale, m.number, m.name};
  // Walks the sorted numbers until one is skipped: members 1, 2 and 4 leave number at 3; an empty
  // family leaves it at 1.
  int number = kFirstInstance;
  for (const FamilyMember& m : family) {
    if (m.number != number) break;
    ++number;
  }
  if (number > kLastInstance) return {};
  return {InstallPlan::Free, number, InstanceName(number)};
}

GuardedServer GuardedServerOf(const std::string& serverFolder, const std::string& serverParams) {
  return {ServerProgramPath(serverFolder), QueryPortFromParams(serverParams)};
}

GuardedServer GuardedServerOf(const FamilyMember& member, IProfile& profile, LeadByteRule isLead) {
  const std::string folder = FolderPart(member.program, isLead, "\\/");
  TIniFile file(profile, folder + kSettingsFileName);
  // The member's own load: its guardian reads the file with that record's
  // values as the defaults, so this is the server it guards.
  sServerCFG theirs;
  LoadSettings(theirs, file, folder);
  GuardedServer guarded = GuardedServerOf(theirs.ServerPath, theirs.ServerParams);
  // The two-string overload fills only program and port, so the status port is read separately.
  guarded.statusPort = ReadStatusSettings(file).Port;
  return guarded;
}

int32_t StatusPortOf(const std::string& programPath, IProfile& profile, LeadByteRule isLead) {
  TIniFile file(profile, FolderPart(programPath, isLead, "\\/") + kSettingsFileName);
  return ReadStatusSettings(file).Port;
}

InstallRefusal FindClash(const std::vector<FamilyMember>& family, const std::string& programPath,
                         const GuardedServer& ours, IProfile& profile, const SamePathFn& samePath,
                         const FileExistsFn& fileExists, LeadByteRule isLead) {
  for (const FamilyMember& m : family) {
    // A stale member is skipped since it guards nothing; that test also removes readable members
    // with an empty program before the path comparison.
    if (!m.readable || Stale(m, fileExists) || samePath(m.program, programPath)) continue;
    GuardedServer theirs = GuardedServerOf(m, profile, isLead);
    // The checks run from server to game port to status port, so two copies on the same server are
    // reported as that even when their ports match too.
    if (samePath(theirs.program, ours.program)) return {InstallRefusal::SameServer, m.name, theirs.program, 0};
    if (theirs.port == ours.port) return {InstallRefusal::SamePort, m.name, theirs.program, theirs.port};
    // Two endpoints on one port: the second would never listen.
    if (ours.statusPort != 0 && theirs.statusPort == ours.statusPort)
      return {InstallRefusal::SameStatusPort, m.name, theirs.program, theirs.statusPort};
  }
  return {};
}

std::string RefusalMessage(const InstallRefusal& r) {
  switch (r.kind) {
    case InstallRefusal::SameServer:
      return "此CS服务器已由守护者 " + r.instance + " 守护，无法重复安装！";
    case InstallRefusal::SamePort:
      return "端口 " + std::to_string(r.port) + " 已由守护者 " + r.instance + " 的CS服务器使用，无法安装！";
    case InstallRefusal::SameStatusPort:
      return "状态端口 " + std::to_string(r.port) + " 已由守护者 " + r.instance + " 使用，无法安装！";
    case InstallRefusal::Full:
      return kMsgInstancesFull;
    case InstallRefusal::None:
      break;
  }
  return {};
}

EventEntry RefusalEntry(const InstallRefusal& r, const std::string& programPath) {
  switch (r.kind) {
    case InstallRefusal::SameServer:
      return {EventId::InstallRefusedSameServer, EventType::Warning, {programPath, r.instance, r.serverProgram}};
    case InstallRefusal::SamePort:
      return {EventId::InstallRefusedSamePort, EventType::Warning,
              {programPath, r.instance, std::to_string(r.port)}};
    case InstallRefusal::SameStatusPort:
      return {EventId::InstallRefusedSameStatusPort, EventType::Warning,
              {programPath, r.instance, std::to_string(r.port)}};
    case InstallRefusal::Full:
    case InstallRefusal::None:
      break;
  }
  return {EventId::InstallRefusedFull, EventType::Warning, {programPath, std::to_string(kLastInstance)}};
}

std::string RefusalSource(const InstallRefusal& r) {
  // A refusal without a clashing member, such as Full, goes to the first instance's source.
  return r.instance.empty() ? InstanceName(kFirstInstance) : r.instance;
}

}  // namespace zn

#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/AnsiText.h"
#include "framework/Paths.h"
#include "record/EventRecord.h"
#include "settings/IniFile.h"

namespace zn {

// Several copies of the program on one host, each in its own server folder
// and each its own service. The first keeps the guardian's own names; every
// further copy takes the next free number of the family, "ZNTP2" ... "ZNTP99".
// Which instance a copy is, is never stored anywhere: it is the member of
// the family whose registered command line names the copy's program file.
// A host with one copy therefore sees the guardian exactly as it always was.

inline constexpr int kFirstInstance = 1;
inline constexpr int kLastInstance = 99;

// 1: "ZNTP"; 2 to 99: "ZNTP2" ... "ZNTP99".
std::string InstanceName(int number);
// The number a service name has in the family; 0 for any other name. The
// manager compares key names without regard to case, so this does too.
// "ZNTP1", "ZNTP0", "ZNTP02", "ZNTP100" and "ZNTPX" are not of the family.
int InstanceNumber(std::string_view name);
// "Halverond守护者", "Halverond守护者 2", ...
std::string InstanceDisplayName(int number);
// What the Services console shows beside the others' names: the guarded
// folder. None for the first, whose registration stays as it always was.
std::string InstanceDescription(int number, const std::string& serverFolder);

// What the service control manager tells about the registered services.
class IServiceDirectory {
 public:
  virtual ~IServiceDirectory() = default;
  // Key names of every registered service; empty when the manager refuses.
  virtual std::vector<std::string> ServiceNames() = 0;
  // The registered command line into text; false when it cannot be read.
  virtual bool CommandLine(const std::string& name, std::string& text) = 0;
};

// One registered member of the family.
struct FamilyMember {
  int number = 0;    // 0: no such member
  std::string name;  // the key name, as the manager reports it
  bool readable = false;
  std::string program;  // the program file its command line names
  explicit operator bool() const { return number != 0; }
};

// The family as registered, by number.
std::vector<FamilyMember> Family(IServiceDirectory& directory);

// The copy's own instance: the lowest-numbered member whose command line
// names programPath; a member with number 0 when none does.
FamilyMember OwnInstance(const std::vector<FamilyMember>& family, const std::string& programPath,
                         const SamePathFn& samePath);

// A member whose program file no longer exists (its folder moved or was
// deleted): it would fail at every boot and guards nothing. A member whose
// command line cannot be read is never taken for stale.
bool Stale(const FamilyMember& member, const FileExistsFn& fileExists);

// Under which name an install registers the copy.
struct InstallPlan {
  enum Kind {
    Own,     // its own registration exists: the creation fails as it always did
    Stale,   // a stale member is replaced under its name
    Free,    // the lowest number nobody holds
    Full,    // every number is held by a live member
  };
  Kind kind = Full;
  int number = 0;
  std::string name;
};
InstallPlan PlanInstall(const std::vector<FamilyMember>& family, const std::string& programPath,
                        const SamePathFn& samePath, const FileExistsFn& fileExists);

// The server an instance guards: its HLDS.EXE and its game port.
struct GuardedServer {
  std::string program;
  int32_t port = 0;
  int32_t statusPort = 0;  // the status endpoint's (状态端口); 0: none
};
// From a server folder text and parameter string: the port the server takes
// from its parameters (settings/ServerPort.h), as the hang check takes it.
GuardedServer GuardedServerOf(const std::string& serverFolder, const std::string& serverParams);
// From the settings file beside a member's program, with the defaults the
// member itself would use; the program's folder found by character.
GuardedServer GuardedServerOf(const FamilyMember& member, IProfile& profile, LeadByteRule isLead);
// The status port in the settings file beside a copy's program.
int32_t StatusPortOf(const std::string& programPath, IProfile& profile, LeadByteRule isLead);

// Why an install is refused before anything is registered.
struct InstallRefusal {
  enum Kind { None, SameServer, SamePort, SameStatusPort, Full };
  Kind kind = None;
  std::string instance;  // the live member it clashes with
  std::string serverProgram;
  int32_t port = 0;
  explicit operator bool() const { return kind != None; }
};

// The first live member (other than the copy itself) that guards the same
// server program, names the same game port, or serves its status on the
// same port as ours (when we serve one).
InstallRefusal FindClash(const std::vector<FamilyMember>& family, const std::string& programPath,
                         const GuardedServer& ours, IProfile& profile, const SamePathFn& samePath,
                         const FileExistsFn& fileExists, LeadByteRule isLead);

// The operator's message for a refusal.
std::string RefusalMessage(const InstallRefusal& refusal);
// The silent run's entry in the restart record, and the source it goes to:
// that of the member it clashes with, whose source is registered; a copy
// that is refused has none of its own.
EventEntry RefusalEntry(const InstallRefusal& refusal, const std::string& programPath);
std::string RefusalSource(const InstallRefusal& refusal);

inline constexpr char kMsgInstancesFull[] = "已经安装了99个守护者，无法再安装！";

}  // namespace zn

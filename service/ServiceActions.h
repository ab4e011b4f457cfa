#pragma once
#include <cstdint>
#include <string>

#include "service/Instances.h"

namespace zn {

// The install and remove actions as rules over two small interfaces, so the
// order of steps, the operator-only checks and the messages can be tested
// without a service control manager.

// One opened or created service; null when the call failed. Every operation
// on a null service fails, which is what makes a failed open cascade.
struct ServiceObject;
using ServiceRef = ServiceObject*;

inline constexpr uint32_t kServiceAllAccess = 0xF01FF;       // SERVICE_ALL_ACCESS
inline constexpr uint32_t kServiceTypeInteractive = 0x110;   // own process, may use the desktop
inline constexpr uint32_t kServiceAutoStart = 2;             // SERVICE_AUTO_START
inline constexpr uint32_t kServiceErrorNormal = 1;           // SERVICE_ERROR_NORMAL

// What CreateService receives. Group, tag, dependencies, account and password
// are always absent: the guardian runs as LocalSystem.
struct ServiceRecord {
  std::string name;
  std::string displayName;
  uint32_t desiredAccess = 0;
  uint32_t serviceType = 0;
  uint32_t startType = 0;
  uint32_t errorControl = 0;
  std::string commandLine;
  std::string description;  // set after the creation; none when empty
};

// The guardian's registration for the program at programPath as the given
// instance: the path is quoted so a folder with blanks stays one token and
// "/Start_Service" is the only argument the service sees.
ServiceRecord GuardianServiceRecord(const std::string& programPath, int instance = kFirstInstance,
                                    const std::string& serverFolder = {});

// The service control manager's operations, over the handle the window
// object opened (which may be null).
class IServiceManager : public IServiceDirectory {
 public:
  virtual ~IServiceManager() = default;
  virtual ServiceRef Open(const std::string& name, uint32_t access) = 0;
  virtual ServiceRef Create(const ServiceRecord& record) = 0;
  // No start arguments; LastError says why one was refused.
  virtual bool Start(ServiceRef service) = 0;
  virtual bool Stop(ServiceRef service) = 0;   // the stop control
  // Whether the service has stopped, or cannot be asked, or runs in this
  // very process (a guardian removing itself): true.
  virtual bool Stopped(ServiceRef service) {
    (void)service;
    return true;
  }
  virtual bool Delete(ServiceRef service) = 0;
  virtual void Close(ServiceRef service) = 0;  // null is ignored
  // The platform's code for the last of these calls that failed; 0 when it
  // gave none. Read right after the failed call.
  virtual uint32_t LastError() = 0;
};

// What the actions need of the window and the platform around them.
class IRegistrationHost {
 public:
  virtual ~IRegistrationHost() = default;
  // The window's Apply; may throw EIniFileException, which the actions let
  // through to whoever shows errors.
  virtual void Apply() = 0;
  virtual std::string ServerFolderText() = 0;  // text of CSSPath
  virtual std::string ServerParamsText() = 0;  // text of CSSParam
  virtual std::string ProgramPath() = 0;       // the running executable
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool SamePath(const std::string& a, const std::string& b) = 0;
  // The code page's lead bytes, for walking paths by character.
  virtual LeadByteRule LeadBytes() = 0;
  // The profile functions, for the other instances' settings files.
  virtual IProfile& Profile() = 0;
  // One entry in the restart record under the given source.
  virtual void Record(const std::string& source, const EventEntry& entry) = 0;
  virtual void ShowMessage(const std::string& text) = 0;  // returns when closed
  // The platform's words for an error code; empty when it has none.
  virtual std::string ErrorWords(uint32_t code) = 0;
  // Waits, then processes the calling thread's pending messages.
  virtual void WaitAndPump(uint32_t ms) = 0;
  virtual void SetServiceButtons(bool installed) = 0;
};

inline constexpr char kMsgServerPathInvalid[] = "CS服务器路径无效！";
inline constexpr char kMsgInstalledAndStarted[] = "守护者已安装并启动，您可以关闭这个窗口";
inline constexpr char kMsgStartFailed[] = "无法启动守护者！";
inline constexpr char kMsgInstallFailed[] = "安装守护者出错！";
inline constexpr char kMsgOpenFailed[] = "打开守护者服务失败！";
inline constexpr char kMsgStopFailed[] = "无法停止守护者服务";
inline constexpr char kMsgRemoved[] = "守护者已被成功卸载";
inline constexpr char kMsgRemoveFailed[] = "无法卸载守护者！";

inline constexpr uint32_t kRemoveWaitMs = 1000;
// A start refused for the system's own failure (the manager could not create
// the guardian's process, its internal error 1359 under load) is tried again
// this often, this long apart.
inline constexpr int kStartTries = 5;
inline constexpr uint32_t kStartAgainMs = 1000;

// What an operator is shown for a failed step: the step's message, then the
// platform's reason on a line of its own where it gave one.
std::string FailureMessage(const char* message, uint32_t code, const std::string& words);
// A guardian that stops in the middle of an update ends its client, puts the
// files back and starts the server first: the removal waits for it, in
// steps, up to the limit, so its last entries are written while the event
// source that gives them their text is still registered.
inline constexpr uint32_t kRemoveStopStepMs = 250;
inline constexpr uint32_t kRemoveStopLimitMs = 60000;

// The installed test: the copy's own instance (OwnInstance) opens with all
// service rights. Its number is 0 when the copy is not installed.
FamilyMember InstalledInstance(IServiceManager& scm, const std::string& programPath, const SamePathFn& samePath);

// The install action. byOperator: started by the button, so messages are
// shown and the server folder is checked; otherwise silent. A copy that is
// not registered yet takes the name PlanInstall gives it, unless another
// instance guards the same server or port (FindClash): then nothing is
// registered, and the refusal is shown, or recorded when silent.
void InstallAction(IServiceManager& scm, IRegistrationHost& host, bool byOperator);

// The remove action, on the copy's own instance only. It never touches the
// game server, nor any other instance.
void RemoveAction(IServiceManager& scm, IRegistrationHost& host, bool byOperator);

}  // namespace zn

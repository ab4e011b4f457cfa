#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "process/Placement.h"

namespace zn {

// The platform's process calls as the launcher and the watch tick use them,
// kept free of the platform so their rules can be tested against a fake.
// The values are the platform's own.
inline constexpr uint32_t kStartfUseShowWindow = 0x00000001;  // STARTF_USESHOWWINDOW
inline constexpr uint16_t kSwHide = 0;                        // SW_HIDE
inline constexpr uint16_t kSwShow = 5;                        // SW_SHOW
inline constexpr uint32_t kCreateDefaultErrorMode = 0x04000000;  // CREATE_DEFAULT_ERROR_MODE

// Startup information: every field zero apart from these two and the size,
// which the platform layer sets to its own structure size.
struct TStartupInfo {
  uint32_t dwFlags = 0;
  uint16_t wShowWindow = 0;
};

// Security attributes; the size is again the platform layer's.
struct TSecurityAttributes {
  bool hasDescriptor = false;
  bool bInheritHandle = false;
};

// What a successful creation hands back. Null handles mean "no process".
struct TProcessInformation {
  void* hProcess = nullptr;
  void* hThread = nullptr;
  uint32_t dwProcessId = 0;
  uint32_t dwThreadId = 0;
};

// Every argument of one process-creation call as the launcher chose it. The
// optionals tell a null pointer (nullopt) from an empty text, which the
// platform treats differently.
struct TCreateProcessCall {
  std::optional<std::string> applicationName;
  std::string commandLine;
  TSecurityAttributes processAttributes;
  TSecurityAttributes threadAttributes;
  bool inheritHandles = false;
  uint32_t creationFlags = 0;
  std::optional<std::string> currentDirectory;
  TStartupInfo startupInfo;
  // When not empty, the new process inherits these handles and no other,
  // whatever else the caller holds inheritable (a handle list on the
  // launch, not blanket inheritance); the platform layer marks them
  // inheritable for this call only. Empty, the call is made exactly as the
  // fields above say.
  std::vector<void*> inheritOnly;
  // When set, the process's standard input, output and error; inherited, so
  // the caller names them in inheritOnly as well.
  struct TStdHandles {
    void* input = nullptr;
    void* output = nullptr;
    void* error = nullptr;
  };
  std::optional<TStdHandles> stdHandles;
  // When any is set, the process is created suspended, given its cores and
  // its priority class, and only then let run: the platform's creation flags
  // carry a priority some hosts ignore, and no affinity at all. None set,
  // the call is made exactly as the fields above say.
  TPlacement placement;
};

// A process that was already running when the guardian looked, held open
// with the rights the watch needs: to wait for it, read its exit code and
// terminate it. No thread handle: the guardian did not create it.
struct TRunningProcess {
  void* hProcess = nullptr;
  uint32_t dwProcessId = 0;
  uint64_t createdAt = 0;  // the platform's creation time: earlier is smaller

  // What the platform could tell of it, for the take-over's choice
  // (guardian/TakeOver.h). Each says "cannot tell" where it could not.
  uint64_t ageMs = 0;  // since its creation
  // The processor cycles its threads have used; a count, not a sampled
  // time, so a process that ran at all has more than none.
  std::optional<uint64_t> cpuCycles = std::nullopt;
  enum class Threads { Unknown, SomeMayRun, AllSuspended };
  Threads threads = Threads::Unknown;
  // As the process was started with it, its program token included.
  std::optional<std::string> commandLine = std::nullopt;
};

class IProcessApi {
 public:
  virtual ~IProcessApi() = default;
  // Creates the process with the caller's own environment; fills info only
  // when it succeeds.
  virtual bool Create(const TCreateProcessCall& call, TProcessInformation& info) = 0;
  // Fails for a null handle; reports 259 while the process runs.
  virtual bool ExitCode(void* process, uint32_t& code) = 0;
  virtual bool Terminate(void* process, uint32_t exitCode) = 0;
  virtual void Close(void* handle) = 0;

  // For the restart record, which names them (a fake need not know them):
  // the platform's code for why the last Create failed,
  virtual uint32_t LastError() { return 0; }
  // and how long a process ran, to its end or until now.
  virtual uint64_t UptimeMs(void* process) {
    (void)process;
    return 0;
  }
  // The logical processors of this host as one mask; a fake has all 64.
  virtual uint64_t SystemCores() { return ~uint64_t{0}; }

  // Every process now running from the program file programPath, the same
  // file as the platform sees it whatever the spelling of its path; each is
  // held open for the caller, who closes what it does not keep. Keyed on the
  // file alone: a process of that name from any other folder is not listed.
  // A platform that cannot tell lists none, and the guardian launches as it
  // always did.
  virtual std::vector<TRunningProcess> RunningFrom(const std::string& programPath) {
    (void)programPath;
    return {};
  }
};

}  // namespace zn

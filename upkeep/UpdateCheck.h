#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "upkeep/SteamCmd.h"

namespace zn {

// One run of the game's client as it ended.
struct ClientRun {
  bool started = false;
  uint32_t error = 0;     // why it did not start
  uint32_t exitCode = 0;  // when it ended by itself
  bool timedOut = false;  // ended by its limit
  std::string output;     // what it printed, standard output and error as one
};

// The client's runs and the files around them, as the check and the update
// use them; the platform's in upkeep/ClientRunner_win.h. Called on a thread
// of the update's own, never on the tick's.
class IClientRunner {
 public:
  virtual ~IClientRunner() = default;
  // Runs program with the arguments in folder, its standard input the null
  // device; a client still running after limitMs is ended.
  virtual ClientRun Run(const std::string& program, const std::string& arguments, const std::string& folder,
                        uint32_t limitMs) = 0;
  // A file's bytes; empty when it cannot be read.
  virtual std::string ReadFile(const std::string& path) = 0;
  // Removes name (relative, below folder, which ends in a separator)
  // without following a link on the way: the client's folder may hold one.
  virtual void RemoveFile(const std::string& folder, const std::string& name) = 0;
};

// Where the client is and what it is to fetch.
struct ClientTask {
  std::string program;       // the full path of the client's program
  std::string serverFolder;  // with its trailing separator
  std::string game;          // the game's folder below it ("cstrike"), from the server's parameters
  std::string branch;        // empty: the public branch
  bool validate = false;
};

// Why a check could not tell the builds, the first that holds: the client
// did not start (code: the platform's error), was ended by its limit, exited
// with a code (code) other than 0, printed no build for the app's branch,
// or the server folder has no manifest of the app.
enum class CheckFault : uint32_t { None, NotStarted, TimedOut, ExitCode, NoAppInfo, NoManifest };
struct CheckFailure {
  CheckFault fault = CheckFault::None;
  uint32_t code = 0;
  bool operator==(const CheckFailure&) const = default;
};

struct CheckResult {
  UpdateStep step = UpdateStep::Unknown;
  std::optional<uint64_t> installed, offered;
  ClientRun run;
  std::string failure;  // the client's failure line, if it printed one
  CheckFailure fault;
};

// What a check's run and builds say went wrong, if anything.
CheckFailure FaultOf(const ClientRun& run, std::optional<uint64_t> installed, std::optional<uint64_t> offered);

// The builds installed and offered, and what they call for; refused is a
// build rolled back before.
CheckResult CheckForUpdate(IClientRunner& client, const ClientTask& task, std::optional<uint64_t> refused,
                           uint32_t limitMs = kCheckLimitMs);

struct UpdateResult {
  bool installed = false;
  int runs = 0;
  ClientRun last;        // the last run
  std::string failure;   // its failure line
  std::optional<uint64_t> build;  // what the manifest said after it
};

// Runs the client's update until the manifest shows wanted with a clean exit,
// at most kUpdateRuns times; a run that is ended by its limit ends the update.
UpdateResult RunUpdate(IClientRunner& client, const ClientTask& task, uint64_t wanted,
                       uint32_t runLimitMs = kUpdateRunLimitMs);

}  // namespace zn

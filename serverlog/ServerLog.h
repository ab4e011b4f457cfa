#pragma once
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "guardian/LaunchExtra.h"
#include "guardian/Watch.h"
#include "serverlog/DiskSpace.h"
#include "serverlog/LogFiles.h"
#include "serverlog/LogRotation.h"

namespace zn {

// Whether the parameters (or a command line) hold the word -condebug, any
// letter case, split as the server splits them.
bool HasConDebugSwitch(const std::string& params);

// The server's console log, kept by the server itself with -condebug:
// - as the launch's extra, each launch with 服务器日志=1 gains " -condebug"
//   at its end unless the command line holds it, after whatever the extras
//   before it added;
// - as a watch that never asks for an end, once a tick: one look at the
//   log's size, and its rotation when due (serverlog/LogRotation.h), a
//   rotation refused past its bound told once a spell; at its first tick,
//   once a day, at the first tick after a change of the deletion keys and
//   after a rotation while the pieces have a total size, the deletion of
//   old logs (serverlog/LogRetention.h), handed to a thread of its own (a
//   pass due while the last is still under way waits for the next tick);
//   a deletion key that cannot be read deletes nothing and is told, once
//   until the keys that cannot be read change; from its first tick, once a minute, whenever a log key
//   is set or the status endpoint or the alerts are on, the free space of
//   the server folder's volume, told as a figure, and once a low spell
//   begins, as such. Its first look, the body's before the first launch,
//   looks at the log's size only;
// - as it amends an end the guardian did not choose (the server ended by
//   itself, or the hang check, the error-box watch or the update's check of
//   a new build ended it), the log's last lines, read only then, once for
//   each end; a switch-off's, a scheduled restart's or the update's planned
//   end gets none.
// With none of its keys set, no -condebug in the parameters, and neither the
// status endpoint nor the alerts on, it looks at nothing and tells nothing.
class ServerLog final : public ILaunchExtra, public IWatch {
 public:
  static constexpr uint64_t kDiskEveryMs = 60000;

  explicit ServerLog(ILogFiles& files) : files_(files) {}

  void Prepare(TCreateProcessCall& call, const sServerCFG& settings) override;
  void Finished(const TProcessInformation*) override {}

  void Observe(const WatchedServer& server, const sServerCFG& settings) override;
  std::optional<Outcome> Notice() override;
  std::optional<Outcome> Look(const WatchedServer&, const sServerCFG&) override { return std::nullopt; }
  void Amend(Outcome& outcome) override;
  // A deletion pass under way ends with the guardian.
  void Ending() override { files_.EndSweep(); }

 private:
  void Rotate(const std::string& folder, const ServerLogSettings& log);
  void Trim(const sServerCFG& settings);
  SweepPlan PlanSweep(const sServerCFG& settings);
  void TellUnreadable(const ServerLogSettings& log);
  void MeasureDisk(const std::string& folder);
  // The log's last lines now, or none when the server keeps no log.
  std::vector<std::string> Tail();

  ILogFiles& files_;
  LogRotation rotation_;
  LowDiskSpell spell_;
  std::deque<Outcome> notices_;
  // From the last look, for the amendment that follows it.
  std::string folder_;
  bool tailKept_ = false;
  std::string paramsSeen_;
  bool switchInParams_ = false;
  bool looked_ = false;    // the body's first look is over
  int retentionDate_ = 0;  // the local date of the last deletion; 0 none yet
  // What the last pass was planned from: a change is a pass at once.
  struct Planned {
    ServerLogSettings log;
    std::string folder, params;
    bool operator==(const Planned&) const = default;
  };
  std::optional<Planned> planned_;
  bool rotatedSincePass_ = false;
  std::vector<std::string> unreadableTold_;
  // When the piece now being written began (the last rotation), and the
  // spell of refused rotations.
  std::optional<LogTime> rotatedAt_;
  RotationHold hold_;
  std::optional<int64_t> diskAt_;
  // The last end told before its relaunch, and the lines it was given.
  struct Ended {
    uint32_t pid = 0;
    std::vector<std::string> lines;
  };
  std::optional<Ended> ended_;
};

}  // namespace zn

#include "serverlog/ServerLog.h"

#include <utility>

#include "framework/CommandLine.h"
#include "serverlog/LogRetention.h"
#include "settings/ServerPort.h"
#include "serverlog/LogTail.h"

namespace zn {
namespace {

bool Active(const ServerLogSettings& log) { return log.Enabled || log.GameKeepDays > 0; }

}  // namespace

bool HasConDebugSwitch(const std::string& params) {
  for (const std::string& word : SplitCommandLine(params))
    if (AsciiUpper(word) == "-CONDEBUG") return true;
  return false;
}

void ServerLog::Prepare(TCreateProcessCall& call, const sServerCFG& settings) {
  if (settings.ServerLog.Enabled && !HasConDebugSwitch(call.commandLine)) call.commandLine += " -condebug";
}

void ServerLog::Observe(const WatchedServer&, const sServerCFG& settings) {
  // The first look is the body's, before its first launch, which waits for
  // nothing more: the deletion and the disk come at the first tick.
  const bool bodysLook = !std::exchange(looked_, true);
  const ServerLogSettings& log = settings.ServerLog;
  folder_ = settings.ServerPath;
  // The server writes the log whenever it was started with the switch, the
  // key's or the operator's own; the parameters are split only when they change.
  if (settings.ServerParams != paramsSeen_) {
    paramsSeen_ = settings.ServerParams;
    switchInParams_ = HasConDebugSwitch(paramsSeen_);
  }
  // An empty folder would make every path one at the root of the drive.
  const bool folder = !settings.ServerPath.empty();
  tailKept_ = folder && (log.Enabled || switchInParams_);
  if (!folder || !Active(log)) return;
  if (log.Enabled) Rotate(settings.ServerPath, log);
  if (bodysLook) return;
  const LogTime now = files_.Now();
  if (retentionDate_ != now.Date()) {
    retentionDate_ = now.Date();
    // Refused while the last pass is still under way: that one is deleting
    // the same files, and the next day's takes what is left.
    const SweepPlan plan = PlanSweep(settings);
    if (!plan.folders.empty() || !plan.plugins.empty()) files_.Sweep(plan);
  }
  // What the last pass would not walk into or delete, told from the tick.
  for (SweepRefusal& r : files_.TakeRefused())
    notices_.push_back({.kind = Outcome::LogSweepRefused, .file = std::move(r.path), .text = std::move(r.why)});
  const int64_t seconds = files_.Seconds();
  if (!diskAt_ || seconds - *diskAt_ >= static_cast<int64_t>(kDiskEveryMs / 1000) || seconds < *diskAt_) {
    diskAt_ = seconds;
    MeasureDisk(settings.ServerPath);
  }
}

void ServerLog::Rotate(const std::string& folder, const ServerLogSettings& log) {
  const std::string current = InFolder(folder, kConsoleLogName);
  const LogTime now = files_.Now();
  const uint64_t limit = static_cast<uint64_t>(log.SizeMB) * 1024 * 1024;
  if (!rotation_.Due(now.Date(), files_.SizeOf(current), limit)) return;
  const std::string rotated = InFolder(folder, kRotatedFolderName);
  // A rename the server refuses (it is appending a line) leaves the log
  // where it is, still due: the next tick tries again. The rename is whole
  // or nothing, so no line is lost or kept twice.
  if (files_.MakeFolder(rotated) && files_.Rename(current, InFolder(rotated, RotatedName(now))) == 0)
    rotation_.Done();
}

SweepPlan ServerLog::PlanSweep(const sServerCFG& settings) {
  const ServerLogSettings& log = settings.ServerLog;
  SweepPlan plan;
  plan.now = files_.Seconds();
  plan.root = settings.ServerPath;
  if (log.KeepDays > 0)
    plan.folders.push_back({InFolder(settings.ServerPath, kRotatedFolderName), LogOwner::Rotated, log.KeepDays});
  if (log.GameKeepDays <= 0) return plan;
  const std::string game = GameFolderOf(settings.ServerParams);
  if (game.empty()) return plan;
  const std::string gameFolder = InFolder(settings.ServerPath, game);
  plan.folders.push_back({InFolder(gameFolder, "logs"), LogOwner::Game, log.GameKeepDays});
  plan.plugins = InFolder(gameFolder, "addons");
  plan.pluginKeepDays = log.GameKeepDays;
  return plan;
}

void ServerLog::MeasureDisk(const std::string& folder) {
  const std::optional<ILogFiles::Space> space = files_.SpaceOf(folder);
  if (!space) return;
  Outcome o{.kind = Outcome::DiskFree, .file = folder};
  o.freeBytes = space->freeBytes;
  o.totalBytes = space->totalBytes;
  notices_.push_back(o);
  if (spell_.Begins(space->freeBytes, space->totalBytes)) {
    o.kind = Outcome::DiskLow;
    notices_.push_back(o);
  }
}

std::optional<Outcome> ServerLog::Notice() {
  if (notices_.empty()) return std::nullopt;
  Outcome o = std::move(notices_.front());
  notices_.pop_front();
  return o;
}

void ServerLog::Amend(Outcome& o) {
  switch (o.kind) {
    case Outcome::Launched:
    case Outcome::TakenOver:
      ended_.reset();
      return;
    case Outcome::SwitchedOff:
    case Outcome::ScheduledRestart:
    case Outcome::UpdateEnding:
      // Ended by the guardian's own choice: its end tells nothing of the server.
      ended_ = Ended{o.pid, {}};
      return;
    case Outcome::NotAnswering:
    case Outcome::HeldUpByDialog:
    case Outcome::UpdateNotAnswering:
      ended_ = Ended{o.pid, Tail()};
      o.lastLines = ended_->lines;
      return;
    case Outcome::Relaunching:
      // The end of a server a watch terminated is told twice, at the
      // termination and once it is seen ended: the lines are read once.
      o.lastLines = ended_ && ended_->pid == o.pid ? ended_->lines : Tail();
      ended_.reset();
      return;
    default:
      return;
  }
}

std::vector<std::string> ServerLog::Tail() {
  if (!tailKept_) return {};
  const std::optional<ILogFiles::End> end = files_.ReadEnd(InFolder(folder_, kConsoleLogName), kTailBytes);
  return end ? TailLines(end->bytes, end->fromStart) : std::vector<std::string>{};
}

}  // namespace zn

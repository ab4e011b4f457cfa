#include "serverlog/ServerLog.h"

#include <algorithm>
#include <utility>

#include "framework/CommandLine.h"
#include "guardian/OutcomeKinds.h"
#include "serverlog/LogRetention.h"
#include "settings/ServerPort.h"
#include "settings/SettingsKeys.h"
#include "serverlog/LogTail.h"

namespace zn {
namespace {

bool Active(const ServerLogSettings& log) { return log.Enabled || log.GameKeepDays != 0; }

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
  if (!folder) return;
  if (log.Enabled) Rotate(settings.ServerPath, log);
  if (bodysLook) return;
  if (Active(log)) Trim(settings);
  // What the last pass would not walk into or delete, told from the tick.
  for (SweepRefusal& r : files_.TakeRefused())
    notices_.push_back({.kind = Outcome::LogSweepRefused, .file = std::move(r.path), .text = std::move(r.why)});
  // The free space is a figure of the status endpoint and an alert's cause
  // whether or not the logs are managed.
  if (!Active(log) && settings.Status.Port <= 0 && !settings.Alert.On()) return;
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
  if (!rotation_.Due(now.Date(), files_.SizeOf(current), limit)) {
    hold_.Over();
    return;
  }
  const std::string rotated = InFolder(folder, kRotatedFolderName);
  // A rename the server refuses (it is appending a line) leaves the log
  // where it is, still due: the next tick tries again. The rename is whole
  // or nothing, so no line is lost or kept twice. Where a piece of the name
  // is there already (a log made again after a guardian's restart may carry
  // the last piece's making time), the piece takes the rotation's time.
  if (!files_.MakeFolder(rotated)) return;
  const LogTime start = PieceStart(files_.CreatedAt(current), rotatedAt_, now);
  uint32_t error = files_.Rename(current, InFolder(rotated, RotatedName(start)));
  if (error == ILogFiles::kNameTaken && start != now)
    error = files_.Rename(current, InFolder(rotated, RotatedName(now)));
  if (error == 0) {
    rotation_.Done();
    hold_.Over();
    rotatedAt_ = now;
    rotatedSincePass_ = true;
    return;
  }
  // A program that holds the log without delete sharing refuses every
  // rename for as long as it keeps it open, and the log grows on: told
  // once it has lasted, with who holds it where the platform can say.
  const int64_t seconds = files_.Seconds();
  if (!hold_.Refused(seconds)) return;
  Outcome o{.kind = Outcome::LogRotationHeld, .file = current};
  o.waitedMinutes = static_cast<int32_t>(hold_.Minutes(seconds));
  o.error = error;
  o.text = files_.HolderOf(current);
  notices_.push_back(std::move(o));
}

void ServerLog::Trim(const sServerCFG& settings) {
  TellUnreadable(settings.ServerLog);
  const LogTime now = files_.Now();
  const Planned keys{settings.ServerLog, settings.ServerPath, settings.ServerParams};
  const bool due = retentionDate_ != now.Date() || !planned_ || !(*planned_ == keys) ||
                   (rotatedSincePass_ && settings.ServerLog.TotalMB > 0);
  if (!due) return;
  retentionDate_ = now.Date();
  // Refused while the last pass is still under way: that one is deleting
  // the same expired files, so the day's pass is skipped; one for new keys
  // or a rotation's new piece is asked for again at the next tick.
  const SweepPlan plan = PlanSweep(settings);
  if ((!plan.folders.empty() || !plan.plugins.empty()) && !files_.Sweep(plan)) return;
  planned_ = keys;
  rotatedSincePass_ = false;
}

void ServerLog::TellUnreadable(const ServerLogSettings& log) {
  std::vector<std::string> keys;
  if (log.KeepDays == kRetentionUnreadable) keys.push_back(kKeyLogKeepDays);
  if (log.TotalMB == kRetentionUnreadable) keys.push_back(kKeyLogTotalMB);
  if (log.GameKeepDays == kRetentionUnreadable) keys.push_back(kKeyGameLogKeepDays);
  if (keys == unreadableTold_) return;
  unreadableTold_ = keys;
  if (!keys.empty()) notices_.push_back(Outcome{.kind = Outcome::LogRetentionUnreadable, .leftOut = keys});
}

SweepPlan ServerLog::PlanSweep(const sServerCFG& settings) {
  const ServerLogSettings& log = settings.ServerLog;
  SweepPlan plan;
  plan.now = files_.Seconds();
  plan.root = settings.ServerPath;
  // A key that cannot be read (kRetentionUnreadable) deletes nothing.
  const uint64_t total = log.TotalMB > 0 ? static_cast<uint64_t>(log.TotalMB) * 1024 * 1024 : 0;
  if (log.KeepDays > 0 || total > 0)
    plan.folders.push_back({InFolder(settings.ServerPath, kRotatedFolderName), LogOwner::Rotated,
                            std::max(log.KeepDays, 0), total});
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
  const OutcomeRow& row = RowOf(o.kind);
  if (row.starts) {
    ended_.reset();
  } else if (row.end == EndOf::Guardian) {
    // Ended by the guardian's own choice: its end tells nothing of the
    // server, unless the reason for it was the server's state.
    ended_ = Ended{o.pid, row.lastLines ? Tail() : std::vector<std::string>{}};
    o.lastLines = ended_->lines;
  } else if (row.end == EndOf::Server) {
    // The end of a server the guardian ended is told twice, at the
    // termination and once it is seen ended: the lines are read once.
    o.lastLines = ended_ && ended_->pid == o.pid ? ended_->lines : Tail();
    ended_.reset();
  }
}

std::vector<std::string> ServerLog::Tail() {
  if (!tailKept_) return {};
  const std::optional<ILogFiles::End> end = files_.ReadEnd(InFolder(folder_, kConsoleLogName), kTailBytes);
  if (!end) return {};
  return TailLines(end->bytes, end->fromStart, [this](std::string_view utf8) { return files_.FromUtf8(utf8); });
}

}  // namespace zn

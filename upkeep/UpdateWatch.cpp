#include "upkeep/UpdateWatch.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "settings/ServerPort.h"

namespace zn {

UpdateWatch::UpdateWatch(IUpdateJobs& jobs, IServerAnswers& answers, Clock clock, SettingsOf settingsOf,
                         IClientVerdict* verdict)
    : jobs_(jobs), answers_(answers), clock_(std::move(clock)), settingsOf_(std::move(settingsOf)), verdict_(verdict) {}

namespace {

// "0x202 (not enough disk space / 磁盘空间不足)"; empty for none.
std::string StateText(uint32_t code) {
  if (!code) return {};
  char hex[16];
  snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(code));
  const std::string words = StateWords(code);
  return words.empty() ? std::string(hex) : std::string(hex) + " (" + words + ")";
}

}  // namespace

UpdateSettings UpdateSettingsOf(const sServerCFG& s) {
  return {.program = s.UpdateProgram, .checkMinutes = s.UpdateCheckMinutes, .branch = s.UpdateBranch,
          .validate = s.UpdateValidate};
}

Outcome UpdateWatch::Told(Outcome::Kind kind) const {
  return Outcome{.kind = kind, .oldBuild = installed_.value_or(0), .newBuild = offered_.value_or(0)};
}

void UpdateWatch::Start(UpdateJob::Kind kind) {
  jobs_.Start({.kind = kind,
               .task = task_,
               .installed = installed_.value_or(0),
               .wanted = offered_.value_or(0),
               .oldAnswered = oldAnswered_});
}

namespace {

ClientTask TaskOf(const UpdateSettings& u, const sServerCFG& cfg) {
  ClientTask task{.program = u.program, .serverFolder = cfg.ServerPath, .game = GameFolderOf(cfg.ServerParams),
                  .branch = u.branch, .validate = u.validate};
  if (!task.serverFolder.empty() && task.serverFolder.back() != '\\') task.serverFolder += '\\';
  return task;
}

}  // namespace

void UpdateWatch::Resume(const sServerCFG& cfg) {
  resumed_ = true;
  // Whatever the settings say now: files a dead run left half installed are
  // put back even when the updates have since been turned off.
  if (cfg.ServerPath.empty()) return;
  task_ = TaskOf(settingsOf_(cfg), cfg);
  const UpdateResumed r = jobs_.Resume(task_);
  switch (r.found) {
    case JournalResume::PutBack: {
      // Nobody judged the build: none is refused, the next check finds it again.
      Outcome o{.kind = Outcome::UpdateRolledBack, .error = r.error, .oldBuild = r.journal.oldBuild,
                .newBuild = r.journal.newBuild};
      o.updateInterrupted = true;
      o.filesPutBack = static_cast<uint32_t>(r.filesPutBack);
      o.configsPutBack = r.configsPutBack;
      notices_.push_back(std::move(o));
      return;
    }
    case JournalResume::Verify:
      // Stopped before its verdict: the new build is judged from this launch.
      installed_ = r.journal.oldBuild;
      offered_ = r.journal.newBuild;
      // Judged as it would have been: only against an old build that answered.
      oldAnswered_ = r.journal.oldAnswered;
      phase_ = Phase::Verifying;
      launchSeen_ = false;
      return;
    case JournalResume::Unreadable: {
      // Nothing is put back or deleted on an account that does not read; a
      // set-aside refuses to start while it lies there.
      Outcome o{.kind = Outcome::UpdateFailed};
      o.text = std::string("the update's journal ") + kJournalFile +
               " does not read: nothing put back or deleted, no update until it is removed / "
               "更新日志文件无法读取：未放回或删除任何文件，删除该文件前不再更新";
      notices_.push_back(std::move(o));
      return;
    }
    default:
      return;
  }
}

bool UpdateWatch::ClientMayRun() {
  if (!verdict_) return true;
  std::vector<Outcome> told;
  const bool may = verdict_->MayRun(settings_.program, told);
  for (Outcome& o : told) notices_.push_back(std::move(o));
  return may;
}

void UpdateWatch::BackToChecks(uint64_t now) {
  phase_ = Phase::Idle;
  nextCheck_ = now + static_cast<uint64_t>(std::max(settings_.checkMinutes, 1)) * 60000;
}

void UpdateWatch::Started(const WatchedServer&) {
  if (phase_ != Phase::Verifying || launchSeen_) return;
  // The grace of the new build counts from its first launch: one that keeps
  // ending and being launched again does not start it over.
  since_ = clock_();
  launchSeen_ = true;
}

void UpdateWatch::Observe(const WatchedServer& server, const sServerCFG& cfg) {
  if (!resumed_) Resume(cfg);
  const uint64_t now = clock_();
  const UpdateSettings wanted = settingsOf_(cfg);
  if (wanted != settings_) {
    // A change of the settings brings the next check near; an update under
    // way goes on with what it started with.
    settings_ = wanted;
    nextCheck_.reset();
    if (!settings_.program.empty() && !settings_.branch.empty() && !BranchNameSound(settings_.branch)) {
      // Told once per value; no check runs until it is mended.
      notices_.push_back({.kind = Outcome::UpdateBranchRefused, .leftOut = {settings_.branch}});
    } else if (!settings_.program.empty()) {
      nextCheck_ = now + kFirstUpdateCheckMs;
    }
  }
  if (std::optional<UpdateJobDone> done = jobs_.Done()) Finished(*done);
  // Asked for by the operator: the check comes now instead of at its time.
  if (checkAsked_.exchange(false) && nextCheck_ && phase_ == Phase::Idle) nextCheck_ = now;
  updatesOn_ = nextCheck_.has_value() || phase_ != Phase::Idle;

  switch (phase_) {
    case Phase::Idle:
      if (nextCheck_ && now >= *nextCheck_ && !server.stopping && !ClientMayRun()) {
        // A client others may change is not run as the system: the check
        // waits for its next time, the server runs on.
        BackToChecks(now);
      } else if (nextCheck_ && now >= *nextCheck_ && !server.stopping) {
        task_ = TaskOf(settings_, cfg);
        phase_ = Phase::Checking;
        Start(UpdateJob::Check);
      }
      break;
    case Phase::Ending:
    case Phase::Failing:
      // Its files are free once it has ended, whoever ended it.
      if (!server.running && !server.stopping) {
        since_ = now;
        if (phase_ == Phase::Ending) {
          phase_ = Phase::Updating;
          Start(UpdateJob::Update);
        } else {
          phase_ = Phase::PuttingBack;
          Start(UpdateJob::PutBack);
        }
      }
      break;
    case Phase::Verifying:
      if (launchSeen_ && answers_.Answers().counts && answers_.Answers().countsAt >= since_) {
        installed_ = offered_;
        Start(UpdateJob::Clear);
        BackToChecks(now);
      } else if (launchSeen_ && !server.switchedOn) {
        // Switched off: the operator ended it, not the build. Its grace
        // starts again at the next launch.
        launchSeen_ = false;
      } else if (launchSeen_ && !server.running && !server.stopping && GraceOver(cfg, now)) {
        // Ended by itself past its grace without a word: rolled back as one
        // that runs silent is, its relaunch held from this tick; unless the
        // old build was as silent, and nothing tells the two apart.
        if (!oldAnswered_) {
          KeepUnverified(cfg, now);
        } else {
          phase_ = Phase::Failing;
          failedInstall_ = false;
        }
      }
      break;
    default:
      break;
  }
  answers_.AlsoAsk(phase_ == Phase::WaitingEmpty || (phase_ == Phase::Verifying && launchSeen_));
}

void UpdateWatch::Finished(const UpdateJobDone& done) {
  const uint64_t now = clock_();
  switch (done.kind) {
    case UpdateJob::Check:
      if (phase_ != Phase::Checking) return;
      if (done.check.installed) installed_ = done.check.installed;
      offered_ = done.check.offered;
      refused_.reset();
      if (done.check.step == UpdateStep::Refused) refused_ = offered_;
      NoteCheck(done.check);
      // The builds it read; a newer one found tells them itself.
      if (done.check.step != UpdateStep::Update) {
        Outcome o = Told(Outcome::UpdateChecked);
        o.refusedBuild = refused_.value_or(0);
        o.checkFault = static_cast<uint32_t>(done.check.fault.fault);
        notices_.push_back(std::move(o));
        BackToChecks(now);
        return;
      }
      notices_.push_back(Told(Outcome::UpdateFound));
      phase_ = Phase::WaitingEmpty;
      since_ = now;
      waitTold_ = unknownTold_ = oldAnswered_ = false;
      return;
    case UpdateJob::SetAside:
      if (phase_ != Phase::SettingAside) return;
      if (done.error) {
        // Nothing has been touched yet: the server goes on, the next check
        // tries again.
        Outcome o = Told(Outcome::UpdateFailed);
        o.error = done.error;
        o.text = done.refused;
        notices_.push_back(std::move(o));
        BackToChecks(now);
        return;
      }
      phase_ = Phase::Ending;
      endAsked_ = false;
      return;
    case UpdateJob::Update: {
      if (phase_ != Phase::Updating) return;
      if (done.update.installed) {
        Outcome o = Told(Outcome::Updated);
        o.tookMs = now - since_;
        o.attempts = done.update.runs;
        notices_.push_back(std::move(o));
        phase_ = Phase::Verifying;
        launchSeen_ = false;
        return;
      }
      Outcome o = Told(Outcome::UpdateFailed);
      o.exitCode = done.update.last.timedOut || !done.update.last.started ? 0 : done.update.last.exitCode;
      o.stateCode = StateCodeOf(done.update.failure).value_or(0);
      o.caption = StateText(o.stateCode);
      o.text = done.update.failure;
      o.attempts = done.update.runs;
      failure_ = o;
      notices_.push_back(std::move(o));
      phase_ = Phase::PuttingBack;
      failedInstall_ = true;
      Start(UpdateJob::PutBack);
      return;
    }
    case UpdateJob::PutBack: {
      if (phase_ != Phase::PuttingBack) return;
      // After a failed install the roll-back says why, for a reader of it
      // alone (an alert) as well.
      Outcome o = failedInstall_ ? failure_ : Told(Outcome::UpdateRolledBack);
      o.kind = Outcome::UpdateRolledBack;
      o.error = done.error;
      o.updateFailed = failedInstall_;
      o.filesPutBack = static_cast<uint32_t>(done.filesPutBack);
      o.configsPutBack = done.configsPutBack;
      notices_.push_back(std::move(o));
      BackToChecks(now);
      return;
    }
    case UpdateJob::Clear:
      // Tells nothing: the verdict or the stop has been told already.
      return;
  }
}

std::optional<Outcome> UpdateWatch::Notice() {
  if (notices_.empty()) return std::nullopt;
  Outcome o = std::move(notices_.front());
  notices_.pop_front();
  return o;
}

bool UpdateWatch::WaitOver(int32_t waitMinutes, std::optional<int>& humans) const {
  const uint64_t now = clock_();
  const ServerAnswers& a = answers_.Answers();
  // Counts from before the wait say nothing of who is on now.
  if (a.counts && a.countsAt >= since_) humans = a.counts->Humans();
  if (humans == 0) return true;
  // No wait: at the first answer, so the new build has the old one's to be
  // judged by, or once the server has had its silence's time to give one.
  if (waitMinutes <= 0) return humans.has_value() || now - since_ >= kUpdateSilenceMs;
  // Silence is no empty server: it waits as for people on.
  return now - since_ >= static_cast<uint64_t>(waitMinutes) * 60000;
}

void UpdateWatch::NoteCheck(const CheckResult& check) {
  if (check.fault.fault == CheckFault::None) {
    // A good check clears it: the same failure later is news again.
    lastFault_.reset();
    return;
  }
  std::pair<CheckFailure, std::string> fault{check.fault, task_.program};
  if (lastFault_ == fault) return;
  lastFault_ = fault;
  Outcome o = Told(Outcome::UpdateCheckFailed);
  o.checkFault = static_cast<uint32_t>(check.fault.fault);
  o.program = task_.program;
  if (check.fault.fault == CheckFault::NotStarted) o.error = check.fault.code;
  if (check.fault.fault == CheckFault::ExitCode) o.exitCode = check.fault.code;
  o.text = check.failure;
  notices_.push_back(std::move(o));
}

bool UpdateWatch::AskCheck() {
  // A request while the updates are off is dropped, not kept for later.
  if (!updatesOn_) return false;
  checkAsked_ = true;
  return true;
}

std::optional<Outcome> UpdateWatch::Look(const WatchedServer& server, const sServerCFG& cfg) {
  const uint64_t now = clock_();
  switch (phase_) {
    case Phase::WaitingEmpty: {
      std::optional<int> humans;
      const bool over = WaitOver(cfg.Schedule.WaitMinutes, humans);
      oldAnswered_ = oldAnswered_ || humans.has_value();
      if (!over) {
        const ServerAnswers& a = answers_.Answers();
        const bool silent = !humans && now - std::max(since_, a.lastHeard) >= kUpdateSilenceMs;
        if ((humans && !waitTold_) || (silent && !unknownTold_)) {
          Outcome o = Told(Outcome::UpdateWaiting);
          o.humans = humans.value_or(-1);
          notices_.push_back(std::move(o));
          (humans ? waitTold_ : unknownTold_) = true;
        }
        // Those still on hear of the end that comes when the wait is over.
        if (lines_ && cfg.Schedule.WaitMinutes > 0 && humans && *humans > 0) {
          if (warnedFor_ != since_) {
            warnings_.Begin(since_, since_ + static_cast<uint64_t>(cfg.Schedule.WaitMinutes) * 60000);
            warnedFor_ = since_;
          }
          if (const std::optional<int> left = warnings_.Due(now); left && lines_->Reaches(cfg))
            lines_->Say(WarningFor(cfg.RestartNotice, Outcome::UpdateEnding, *left));
        }
        return std::nullopt;
      }
      humans_ = humans.value_or(-1);
      // Asked again before the install: the client may have been opened
      // to others since the check.
      if (!ClientMayRun()) {
        BackToChecks(now);
        return std::nullopt;
      }
      phase_ = Phase::SettingAside;
      Start(UpdateJob::SetAside);
      return std::nullopt;
    }
    case Phase::Ending: {
      // Asked once: a terminated server takes a moment to be gone.
      if (endAsked_) return std::nullopt;
      Outcome o = Told(Outcome::UpdateEnding);
      o.pid = server.pid;
      o.humans = humans_;
      o.waitedMinutes = static_cast<int32_t>((now - since_) / 60000);
      return o;
    }
    case Phase::Verifying: {
      if (!launchSeen_ || !GraceOver(cfg, now)) return std::nullopt;
      if (!oldAnswered_) {
        KeepUnverified(cfg, now);
        return std::nullopt;
      }
      Outcome o = Told(Outcome::UpdateNotAnswering);
      o.pid = server.pid;
      o.silenceSeconds = VerifyGraceSeconds(cfg);
      return o;
    }
    default:
      return std::nullopt;
  }
}

void UpdateWatch::Terminated(const Outcome& o) {
  if (o.kind == Outcome::UpdateEnding) endAsked_ = true;
  if (o.kind == Outcome::UpdateNotAnswering) {
    phase_ = Phase::Failing;
    failedInstall_ = false;
  }
}

int32_t VerifyGraceSeconds(const sServerCFG& cfg) {
  // A grace of 0 lets the hang check judge a server from its first second;
  // a new build judged so would be refused before its map had loaded.
  return cfg.Hang.GraceSeconds > 0 ? cfg.Hang.GraceSeconds : kDefaultGraceSeconds;
}

void UpdateWatch::KeepUnverified(const sServerCFG& cfg, uint64_t now) {
  Outcome o = Told(Outcome::UpdateUnverified);
  o.silenceSeconds = VerifyGraceSeconds(cfg);
  notices_.push_back(std::move(o));
  installed_ = offered_;
  BackToChecks(now);
}

bool UpdateWatch::GraceOver(const sServerCFG& cfg, uint64_t now) const {
  return now - since_ >= static_cast<uint64_t>(VerifyGraceSeconds(cfg)) * 1000;
}

void UpdateWatch::Ending() {
  switch (phase_) {
    case Phase::Checking:
    case Phase::SettingAside:
      // Nothing of the server's touched yet: the job is only ended.
      jobs_.Stop();
      jobs_.Done();
      return;
    case Phase::Ending:
    case Phase::Updating: {
      // Ended for the update or on its way out: the old build's files are
      // in place (put back below), and the server is started once more.
      leftDown_ = endAsked_ || phase_ == Phase::Updating;
      Outcome o = Told(Outcome::UpdateStopped);
      if (phase_ == Phase::Updating) {
        // The install, cut short, is no build to keep: the old engine files
        // and manifest go back, and the next check finds the build again.
        // Nobody judged it bad, so none is refused.
        jobs_.Stop();
        jobs_.Done();
        jobs_.Start({.kind = UpdateJob::PutBack, .task = task_, .wanted = 0});
        jobs_.Stop();
        o.updateFailed = true;
        if (std::optional<UpdateJobDone> done = jobs_.Done()) o.error = done->error;
        // A mix of two builds' files is no server to leave running.
        leftDown_ = o.error == 0;
      } else {
        // The files set aside are the server's own still: only they go.
        Start(UpdateJob::Clear);
        jobs_.Stop();
        jobs_.Done();
      }
      // Ending: nothing installed yet, the server's files as they were.
      notices_.push_back(std::move(o));
      phase_ = Phase::Idle;
      return;
    }
    case Phase::Failing:
      // The new build was judged: its roll-back is done now, as it would be
      // once the server had gone.
      phase_ = Phase::PuttingBack;
      Start(UpdateJob::PutBack);
      [[fallthrough]];
    case Phase::PuttingBack:
      jobs_.Stop();
      if (std::optional<UpdateJobDone> done = jobs_.Done()) {
        leftDown_ = done->error == 0;
        Finished(*done);
      }
      return;
    default:
      return;
  }
}

bool UpdateWatch::HoldsLaunch() const {
  return phase_ == Phase::Ending || phase_ == Phase::Updating || phase_ == Phase::Failing ||
         phase_ == Phase::PuttingBack;
}

}  // namespace zn

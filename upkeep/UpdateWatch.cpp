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
  jobs_.Start({.kind = kind, .task = task_, .wanted = offered_.value_or(0)});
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

  switch (phase_) {
    case Phase::Idle:
      if (nextCheck_ && now >= *nextCheck_ && !server.stopping && !ClientMayRun()) {
        // A client others may change is not run as the system: the check
        // waits for its next time, the server runs on.
        BackToChecks(now);
      } else if (nextCheck_ && now >= *nextCheck_ && !server.stopping) {
        task_ = {.program = settings_.program, .serverFolder = cfg.ServerPath,
                 .game = GameFolderOf(cfg.ServerParams), .branch = settings_.branch, .validate = settings_.validate};
        if (!task_.serverFolder.empty() && task_.serverFolder.back() != '\\') task_.serverFolder += '\\';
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
        BackToChecks(now);
      } else if (launchSeen_ && !server.switchedOn) {
        // Switched off: the operator ended it, not the build. Its grace
        // starts again at the next launch.
        launchSeen_ = false;
      } else if (launchSeen_ && !server.running && !server.stopping && GraceOver(cfg, now)) {
        // Ended by itself past its grace without a word: rolled back as one
        // that runs silent is, its relaunch held from this tick.
        phase_ = Phase::Failing;
        failedInstall_ = false;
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
      // The builds it read; a newer one found tells them itself.
      if (done.check.step != UpdateStep::Update) {
        notices_.push_back(Told(Outcome::UpdateChecked));
        BackToChecks(now);
        return;
      }
      notices_.push_back(Told(Outcome::UpdateFound));
      phase_ = Phase::WaitingEmpty;
      since_ = now;
      waitTold_ = false;
      return;
    case UpdateJob::SetAside:
      if (phase_ != Phase::SettingAside) return;
      if (done.error) {
        // Nothing has been touched yet: the server goes on, the next check
        // tries again.
        Outcome o = Told(Outcome::UpdateFailed);
        o.error = done.error;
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
      notices_.push_back(std::move(o));
      BackToChecks(now);
      return;
    }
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
  if (waitMinutes <= 0 || now - since_ >= static_cast<uint64_t>(waitMinutes) * 60000) return true;
  return now - std::max(since_, a.lastHeard) >= kUpdateSilenceMs;
}

std::optional<Outcome> UpdateWatch::Look(const WatchedServer& server, const sServerCFG& cfg) {
  const uint64_t now = clock_();
  switch (phase_) {
    case Phase::WaitingEmpty: {
      std::optional<int> humans;
      if (!WaitOver(cfg.Schedule.WaitMinutes, humans)) {
        if (humans && !waitTold_) {
          Outcome o = Told(Outcome::UpdateWaiting);
          o.humans = *humans;
          notices_.push_back(std::move(o));
          waitTold_ = true;
        }
        return std::nullopt;
      }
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
      o.waitedMinutes = static_cast<int32_t>((now - since_) / 60000);
      return o;
    }
    case Phase::Verifying: {
      if (!launchSeen_ || !GraceOver(cfg, now)) return std::nullopt;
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
      if (std::optional<UpdateJobDone> done = jobs_.Done()) Finished(*done);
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

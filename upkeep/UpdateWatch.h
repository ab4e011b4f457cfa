#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "guardian/ClientVerdict.h"
#include "guardian/Watch.h"
#include "query/QueryChannel.h"
#include "upkeep/UpdateCheck.h"

namespace zn {

// What the operator asks of the updates. An empty program: none at all.
struct UpdateSettings {
  std::string program;  // the full path of the client's program
  int32_t checkMinutes = 60;
  std::string branch;
  bool validate = false;
  bool operator==(const UpdateSettings&) const = default;
};

// The operator's update settings in the tick's record.
UpdateSettings UpdateSettingsOf(const sServerCFG& settings);

// The slow parts of an update, done on a thread of the update's own: the
// tick starts one and later reads its end, never waits for it.
struct UpdateJob {
  enum Kind { Check, SetAside, Update, PutBack };
  Kind kind = Check;
  ClientTask task;
  // Update: the build to install. PutBack: the build refused from now on,
  // kept where the operator can clear it (a Check's decision goes by it);
  // 0 refuses none, for files put back because the service stops.
  uint64_t wanted = 0;
};

struct UpdateJobDone {
  UpdateJob::Kind kind = UpdateJob::Check;
  CheckResult check;    // Check
  UpdateResult update;  // Update
  // SetAside, PutBack: the platform's code for the first file that could not
  // be copied, 0 when every one was.
  uint32_t error = 0;
};

class IUpdateJobs {
 public:
  virtual ~IUpdateJobs() = default;
  // Hands a job to the update's thread; the watch starts one at a time.
  virtual void Start(const UpdateJob& job) = 0;
  // The end of the job started last, once; none while it runs.
  virtual std::optional<UpdateJobDone> Done() = 0;
  // The service stops: a client that runs is ended and the job's end waited
  // for (Done then has it). A job started afterwards runs no client, and the
  // next Stop waits for it too.
  virtual void Stop() = 0;
};

// The first check comes this long after the service's start or a change of
// the update's settings: the server is under way, the operator has saved.
inline constexpr uint64_t kFirstUpdateCheckMs = 30000;
// A server that has not answered for this long while an update waits for it
// to be empty is ended without waiting on: nobody can be playing on it.
inline constexpr uint64_t kUpdateSilenceMs = 10000;

// How long a new build has to answer its first query: the hang check's
// grace, or the key's default where that is 0 (no grace).
int32_t VerifyGraceSeconds(const sServerCFG& settings);

// The game's update while the server runs: a check now and then; a newer
// build waits for an empty server (as the scheduled restart waits), has the
// engine's files set aside, ends the server, holds its launch while the
// client installs, and lets the new build launch. A failed install, or a new
// server that does not answer its queries within the hang check's grace,
// puts the files back and launches the old build, and that build is not
// tried again until the operator clears it.
class UpdateWatch final : public IWatch {
 public:
  using Clock = std::function<uint64_t()>;  // milliseconds, never going back
  // The update's settings as the tick's record holds them.
  using SettingsOf = std::function<UpdateSettings(const sServerCFG&)>;

  enum class Phase { Idle, Checking, WaitingEmpty, SettingAside, Ending, Updating, Verifying, Failing, PuttingBack };

  // verdict: asked before each check and each install whether the client
  // may run (none: it always may).
  UpdateWatch(IUpdateJobs& jobs, IServerAnswers& answers, Clock clock, SettingsOf settingsOf,
              IClientVerdict* verdict = nullptr);

  // The build the last check found refused (rolled back before, not
  // cleared by the operator); none.
  std::optional<uint64_t> Refused() const { return refused_; }
  // The build the server folder's manifest showed at the last check or
  // install; none before.
  std::optional<uint64_t> Build() const { return installed_; }
  Phase State() const { return phase_; }

  void Started(const WatchedServer& server) override;
  void Observe(const WatchedServer& server, const sServerCFG& settings) override;
  std::optional<Outcome> Notice() override;
  std::optional<Outcome> Look(const WatchedServer& server, const sServerCFG& settings) override;
  void Terminated(const Outcome& outcome) override;
  bool HoldsLaunch() const override;
  // A stop while the server is down for an update leaves the old build's
  // files in place, so the next start runs it and checks again; a stop while
  // a silent new build is being rolled back finishes the rollback.
  void Ending() override;

 private:
  Outcome Told(Outcome::Kind kind) const;
  void Start(UpdateJob::Kind kind);
  void Finished(const UpdateJobDone& done);
  void BackToChecks(uint64_t now);
  // Whether the client may run now; a refusal's outcomes are told.
  bool ClientMayRun();
  // Whether the wait for an empty server is over; humans: the people on at
  // the last reply since the wait began, if one came.
  bool WaitOver(int32_t waitMinutes, std::optional<int>& humans) const;
  // Verifying: the new build's grace has passed since its first launch.
  bool GraceOver(const sServerCFG& settings, uint64_t now) const;

  IUpdateJobs& jobs_;
  IServerAnswers& answers_;
  Clock clock_;
  SettingsOf settingsOf_;
  IClientVerdict* verdict_;
  UpdateSettings settings_;
  ClientTask task_;
  Phase phase_ = Phase::Idle;
  std::optional<uint64_t> nextCheck_;  // none: the updates are off
  std::optional<uint64_t> installed_, offered_, refused_;
  uint64_t since_ = 0;           // the phase began (the wait, the install, the new launch)
  bool waitTold_ = false;
  bool endAsked_ = false;
  bool failedInstall_ = false;   // PuttingBack: after a failed install
  Outcome failure_;              // PuttingBack after a failed install: what the install told
  bool launchSeen_ = false;      // Verifying: the new build has been launched
  std::deque<Outcome> notices_;
};

}  // namespace zn

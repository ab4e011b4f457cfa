#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "guardian/EndWarnings.h"
#include "guardian/ServerLines.h"
#include "guardian/ClientVerdict.h"
#include "guardian/Watch.h"
#include "query/QueryChannel.h"
#include "upkeep/UpdateCheck.h"
#include "upkeep/UpdateJournal.h"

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
  // Clear: the update is over with the server's own files in place (the
  // new build answered, or nothing was installed): its journal goes.
  enum Kind { Check, SetAside, Update, PutBack, Clear };
  Kind kind = Check;
  ClientTask task;
  // SetAside: the build installed now, for the journal.
  uint64_t installed = 0;
  // Update: the build to install. PutBack: the build refused from now on,
  // kept where the operator can clear it (a Check's decision goes by it);
  // 0 refuses none, for files put back because the service stops.
  uint64_t wanted = 0;
  // SetAside: the old build answered during the wait, kept in the journal so
  // that a verdict taken up by the next run is judged the same way.
  bool oldAnswered = false;
};

struct UpdateJobDone {
  UpdateJob::Kind kind = UpdateJob::Check;
  CheckResult check;    // Check
  UpdateResult update;  // Update
  // SetAside, PutBack: the platform's code for the first file that could not
  // be copied, 0 when every one was.
  uint32_t error = 0;
  // SetAside: why no update may set files aside (a set-aside folder that is
  // not the guardian's, a journal of an update not over); empty for none.
  std::string refused = {};
  size_t filesPutBack = 0;  // PutBack: how many of the journal's files went back
  bool configsPutBack = false;  // PutBack: the game's configuration files among them
};

// What the service's start found of an update under way before it, and
// did with it before the first launch.
struct UpdateResumed {
  JournalResume found = JournalResume::None;
  UpdateJournal journal = {};
  uint32_t error = 0;       // PutBack: the first file that could not be put back
  size_t filesPutBack = 0;
  bool configsPutBack = false;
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
  // At the service's start, before the first launch, on the calling thread:
  // the journal of the server folder read, and what an install or roll-back
  // cut short left put back (or a finished one's copies cleared).
  virtual UpdateResumed Resume(const ClientTask& task) = 0;
};

// The first check comes this long after the service's start or a change of
// the update's settings: the server is under way, the operator has saved.
inline constexpr uint64_t kFirstUpdateCheckMs = 30000;
// A server that has not answered for this long while an update waits for it
// to be empty is said to have people on it unknown. It is not taken for
// empty: a server asked at the wrong address, or one too busy to answer, may
// be full. It waits as for people, to the end of the wait.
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
// tried again until the operator clears it. A new build is judged by its
// answers only when the old one answered the same query during the wait: one
// that both are silent to (a query the server never hears) is kept, and said.
// tried again until the operator clears it. The jobs keep a journal of each
// step on disk; the first look of a run takes up what the run before left
// under way, before the first launch.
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
  // The way the people still on are warned before the wait's forced end.
  void WarnThrough(IServerLines& lines) { lines_ = &lines; }

  // The build the last check found refused (rolled back before, not
  // cleared by the operator); none.
  std::optional<uint64_t> Refused() const { return refused_; }
  // The build the server folder's manifest showed at the last check or
  // install; none before.
  std::optional<uint64_t> Build() const { return installed_; }
  Phase State() const { return phase_; }
  // The build offered by the last check; none before.
  std::optional<uint64_t> Offered() const { return offered_; }
  // When the phase began (the wait, the install), on the watch's clock.
  uint64_t PhaseSince() const { return since_; }
  // The operator asks for a check now (it still waits for an empty
  // server), from any thread: the next tick starts it, unless one is under
  // way or the updates are off. False when the updates are off, as the last
  // tick saw them: nothing can come of it.
  bool AskCheck();
  // A stop found the server down for the update, with its files put back:
  // the old build is to be started once, unguarded, as a server that ran
  // would have been left running.
  bool LeavesServerDown() const override { return leftDown_; }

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
  // The client's end and a put-back's retries on a held file.
  uint32_t EndingMayTakeMs() const override { return 30000; }

 private:
  Outcome Told(Outcome::Kind kind) const;
  void Start(UpdateJob::Kind kind);
  void Finished(const UpdateJobDone& done);
  void BackToChecks(uint64_t now);
  // The first look: an update the last run left under way is taken up.
  void Resume(const sServerCFG& settings);
  // Whether the client may run now; a refusal's outcomes are told.
  bool ClientMayRun();
  // Whether the wait for an empty server is over; humans: the people on at
  // the last reply since the wait began, if one came.
  bool WaitOver(int32_t waitMinutes, std::optional<int>& humans) const;
  // Verifying: the new build's grace has passed since its first launch.
  bool GraceOver(const sServerCFG& settings, uint64_t now) const;
  // Verifying, past its grace without an answer, when the old build had not
  // answered either: kept, and said so.
  void KeepUnverified(const sServerCFG& settings, uint64_t now);
  // A check's failure, told when it is not the one told last.
  void NoteCheck(const CheckResult& check);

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
  IServerLines* lines_ = nullptr;
  EndWarnings warnings_;
  std::optional<uint64_t> warnedFor_;  // the wait (its start) the warnings were laid out for
  bool waitTold_ = false;
  int32_t humans_ = -1;          // the people on as the wait ended; -1 unknown
  bool unknownTold_ = false;     // WaitingEmpty: "people on unknown" said
  bool oldAnswered_ = false;     // the old build answered a query during the wait
  bool leftDown_ = false;
  std::atomic<bool> checkAsked_{false};
  std::atomic<bool> updatesOn_{false};
  std::optional<std::pair<CheckFailure, std::string>> lastFault_;  // the failure told, with the client's path
  bool endAsked_ = false;
  bool failedInstall_ = false;   // PuttingBack: after a failed install
  Outcome failure_;              // PuttingBack after a failed install: what the install told
  bool launchSeen_ = false;      // Verifying: the new build has been launched
  bool resumed_ = false;
  std::deque<Outcome> notices_;
};

}  // namespace zn

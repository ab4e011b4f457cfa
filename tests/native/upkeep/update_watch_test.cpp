// The game's update through the guardian's tick: the client's jobs in memory
// (each ends when the test says), the server's answers as the test sets
// them, a tick clock the test moves.
#include <gtest/gtest.h>

#include "FakeGuardianHost.h"
#include "FakeProcesses.h"
#include "FakeQueryChannel.h"
#include "ToldSink.h"
#include "query/Query.h"
#include "upkeep/UpdateWatch.h"

using namespace zn;

namespace {

struct FakeJobs final : IUpdateJobs {
  std::vector<UpdateJob> started;
  std::optional<uint64_t> marker;  // the refused build, as the operator can clear it
  std::optional<UpdateJobDone> done;
  bool running = false;
  void Start(const UpdateJob& job) override {
    started.push_back(job);
    running = true;
    if (job.kind == UpdateJob::PutBack && job.wanted) marker = job.wanted;
  }
  // Ends what runs, as the client's end cuts an install short.
  int stops = 0;
  uint32_t putBackError = 0;  // what a put-back ended by a stop could not copy
  void Stop() override {
    ++stops;
    if (!running) return;
    UpdateJobDone d;
    if (Last() == UpdateJob::PutBack) d.error = putBackError;
    Finish(d);
  }
  std::optional<UpdateJobDone> Done() override {
    std::optional<UpdateJobDone> d = std::move(done);
    done.reset();
    return d;
  }
  // What the start finds of the run before, and what it is told was done.
  UpdateResumed resumed;
  std::vector<std::string> resumedIn;
  UpdateResumed Resume(const ClientTask& task) override {
    resumedIn.push_back(task.serverFolder);
    return resumed;
  }
  UpdateJob::Kind Last() const { return started.back().kind; }
  void Finish(UpdateJobDone d) {
    d.kind = Last();
    done = std::move(d);
    running = false;
  }
};

struct FakeAnswers final : IServerAnswers {
  ServerAnswers a;
  bool asked = false;
  void AlsoAsk(bool ask) override { asked = ask; }
  const ServerAnswers& Answers() const override { return a; }
};

constexpr uint64_t kOld = 100, kNew = 200;

struct UpdateWatchTest : ::testing::Test {
  uint64_t now = 5'000'000;
  FakeJobs jobs;
  FakeAnswers answers;
  UpdateSettings update{.program = "C:\\steamcmd\\steamcmd.exe", .checkMinutes = 60, .branch = {}, .validate = false};
  UpdateWatch watch{jobs, answers, [this] { return now; }, [this](const sServerCFG&) { return update; }};
  FakeProcesses procs;
  GuardianOnFakeHost g{procs};
  ToldSink told;

  void SetUp() override {
    g.AddWatch(watch);
    g.AddSink(told);
    g.Set(kKeyEmptyWaitMinutes, "30");
    g.Set(kKeyGraceSeconds, "120");
  }
  void Start() {
    g.Execute();
    g.terminated = false;
  }
  // The people the server says are on at each tick's reply; none: silent.
  std::optional<int> on;
  void Tick(int seconds = 1) {
    for (int i = 0; i < seconds; ++i) {
      now += 1000;
      if (on) {
        answers.a.lastHeard = now;
        answers.a.counts = PlayerCounts{.players = *on, .bots = 0};
        answers.a.countsAt = now;
      }
      g.Tick();
    }
  }
  void On(int humans) { on = humans; }
  bool Running() { return procs.procs[procs.processOf.at(ServerProcess.hProcess)].running; }
  void CheckFinds(uint64_t installed, uint64_t offered) {
    ASSERT_EQ(jobs.Last(), UpdateJob::Check);
    UpdateJobDone d;
    d.check.installed = installed;
    d.check.offered = offered;
    d.check.step = Decide(installed, offered, jobs.marker);
    jobs.Finish(d);
  }
  // From the start to the first check's end, a newer build offered.
  void FindNewer() {
    Start();
    Tick(29);
    EXPECT_TRUE(jobs.started.empty());  // the server gets under way first
    Tick();
    ASSERT_EQ(jobs.started.size(), 1u);
    EXPECT_EQ(jobs.started[0].task.program, update.program);
    EXPECT_EQ(jobs.started[0].task.serverFolder, std::string(FakeGuardianHost::kFolder));
    CheckFinds(kOld, kNew);
    On(3);
    Tick();
  }
  // From a newer build found to the server ended for it, nobody on.
  void EndForTheUpdate() {
    FindNewer();
    On(0);
    Tick();
    ASSERT_EQ(jobs.Last(), UpdateJob::SetAside);
    EXPECT_TRUE(Running());  // the files are copied while it still runs
    jobs.Finish({});
    Tick();  // the set-aside's end seen, the server ended
    EXPECT_FALSE(Running());
    ASSERT_EQ(told.Count(Outcome::UpdateEnding), 1u);
    Tick();  // the install starts once it is gone
    ASSERT_EQ(jobs.Last(), UpdateJob::Update);
    EXPECT_EQ(jobs.started.back().wanted, kNew);
  }
  UpdateJobDone Installed(bool ok) {
    UpdateJobDone d;
    d.update.installed = ok;
    d.update.runs = ok ? 2 : 4;
    d.update.last.started = true;
    d.update.last.exitCode = ok ? 0 : 8;
    d.update.failure = ok ? "" : "Error! App '90' state is 0x202 after update job.";
    d.update.build = ok ? kNew : kOld;
    return d;
  }
};

TEST_F(UpdateWatchTest, NewerBuildWaitsForEmptyServerUpdatesAndLaunches) {
  FindNewer();
  ASSERT_EQ(told.Count(Outcome::UpdateFound), 1u);
  EXPECT_EQ(told.Of(Outcome::UpdateFound)[0].oldBuild, kOld);
  EXPECT_EQ(told.Of(Outcome::UpdateFound)[0].newBuild, kNew);
  EXPECT_TRUE(answers.asked);  // the wait asks who is on
  Tick(600);
  EXPECT_TRUE(Running());  // people are on: it waits
  ASSERT_EQ(told.Count(Outcome::UpdateWaiting), 1u);  // said once
  EXPECT_EQ(told.Of(Outcome::UpdateWaiting)[0].humans, 3);

  On(0);
  Tick();
  ASSERT_EQ(jobs.Last(), UpdateJob::SetAside);
  jobs.Finish({});
  Tick();
  EXPECT_FALSE(Running());
  EXPECT_EQ(told.Of(Outcome::UpdateEnding)[0].waitedMinutes, 10);
  Tick();
  ASSERT_EQ(jobs.Last(), UpdateJob::Update);
  Tick(300);  // the install takes its time: no launch meanwhile
  EXPECT_EQ(procs.launches(), 1u);
  EXPECT_EQ(told.Count(Outcome::Relaunching), 0u);

  jobs.Finish(Installed(true));
  Tick();
  EXPECT_EQ(procs.launches(), 2u);
  ASSERT_EQ(told.Count(Outcome::Updated), 1u);
  EXPECT_EQ(told.Of(Outcome::Updated)[0].tookMs, 301000u);
  EXPECT_EQ(told.Of(Outcome::Updated)[0].attempts, 2);
  EXPECT_EQ(told.Count(Outcome::Relaunching), 1u);  // the end told when it launches
  Tick(10);
  On(0);  // the new build answers within its grace
  Tick(200);
  EXPECT_EQ(procs.launches(), 2u);
  EXPECT_EQ(watch.State(), UpdateWatch::Phase::Idle);
  // The build answered: its journal is cleared; the next
  // check comes an hour on.
  ASSERT_EQ(jobs.started.size(), 4u);
  EXPECT_EQ(jobs.Last(), UpdateJob::Clear);
  EXPECT_EQ(watch.Build(), kNew);
  EXPECT_EQ(told.Count(Outcome::UpdateRolledBack), 0u);
  EXPECT_FALSE(answers.asked);
}

TEST_F(UpdateWatchTest, FailedInstallPutsTheFilesBackAndLaunchesTheOldBuild) {
  EndForTheUpdate();
  jobs.Finish(Installed(false));
  Tick();
  ASSERT_EQ(told.Count(Outcome::UpdateFailed), 1u);
  const Outcome failed = told.Of(Outcome::UpdateFailed)[0];
  EXPECT_EQ(failed.exitCode, 8u);
  EXPECT_EQ(failed.stateCode, 0x202u);
  EXPECT_EQ(failed.caption, "0x202 (" + StateWords(0x202) + ")");
  EXPECT_EQ(failed.text, "Error! App '90' state is 0x202 after update job.");
  ASSERT_EQ(jobs.Last(), UpdateJob::PutBack);
  Tick(5);
  EXPECT_EQ(procs.launches(), 1u);  // held until the files are back
  jobs.Finish({});
  Tick();
  EXPECT_EQ(procs.launches(), 2u);
  ASSERT_EQ(told.Count(Outcome::UpdateRolledBack), 1u);
  EXPECT_EQ(told.Of(Outcome::UpdateRolledBack)[0].newBuild, kNew);
  EXPECT_EQ(jobs.marker, kNew);
  // The roll-back says why, for a reader of it alone.
  const Outcome back = told.Of(Outcome::UpdateRolledBack)[0];
  EXPECT_TRUE(back.updateFailed);
  EXPECT_EQ(back.stateCode, 0x202u);
  EXPECT_EQ(back.exitCode, 8u);
  EXPECT_EQ(back.text, failed.text);
  EXPECT_EQ(back.attempts, 4);
}

TEST_F(UpdateWatchTest, NewBuildThatDoesNotAnswerIsRolledBack) {
  EndForTheUpdate();
  jobs.Finish(Installed(true));
  Tick();
  EXPECT_EQ(procs.launches(), 2u);
  on.reset();  // the new server never answers
  answers.a.counts.reset();
  Tick(119);
  EXPECT_TRUE(Running());
  Tick();
  EXPECT_FALSE(Running());
  ASSERT_EQ(told.Count(Outcome::UpdateNotAnswering), 1u);
  Tick();
  ASSERT_EQ(jobs.Last(), UpdateJob::PutBack);
  Tick(3);
  EXPECT_EQ(procs.launches(), 2u);
  jobs.Finish({});
  Tick();
  EXPECT_EQ(procs.launches(), 3u);
  ASSERT_EQ(told.Count(Outcome::UpdateRolledBack), 1u);
  EXPECT_FALSE(told.Of(Outcome::UpdateRolledBack)[0].updateFailed);
  EXPECT_EQ(told.Of(Outcome::UpdateNotAnswering)[0].silenceSeconds, 120);
  EXPECT_EQ(jobs.marker, kNew);
}

TEST_F(UpdateWatchTest, NewBuildThatKeepsEndingIsRolledBack) {
  EndForTheUpdate();
  jobs.Finish(Installed(true));
  on.reset();
  answers.a.counts.reset();
  Tick();
  // It ends every few seconds and is launched again: its grace does not
  // start over with each launch.
  for (int i = 0; i < 40 && jobs.Last() != UpdateJob::PutBack; ++i) {
    procs.EndProcess(ServerProcess.hProcess, 1, 2000);
    Tick(4);
  }
  ASSERT_EQ(jobs.Last(), UpdateJob::PutBack);
  const size_t launched = procs.launches();
  EXPECT_GE(launched, 30u);
  EXPECT_LE(launched, 35u);
  Tick(3);
  EXPECT_EQ(procs.launches(), launched);  // held until the files are back
  jobs.Finish({});
  Tick();
  EXPECT_EQ(procs.launches(), launched + 1);
  ASSERT_EQ(told.Count(Outcome::UpdateRolledBack), 1u);
  EXPECT_FALSE(told.Of(Outcome::UpdateRolledBack)[0].updateFailed);
}

// The service stops while the server is down for the update: nothing of it
// is left running, and the next start runs the old build's files.
TEST_F(UpdateWatchTest, AStopDuringTheInstallEndsItAndPutsTheOldFilesBackRefusingNothing) {
  EndForTheUpdate();
  ASSERT_TRUE(jobs.running);
  watch.Ending();
  EXPECT_FALSE(jobs.running);
  ASSERT_EQ(jobs.Last(), UpdateJob::PutBack);
  EXPECT_EQ(jobs.started.back().wanted, 0u);
  EXPECT_EQ(jobs.stops, 2);  // the client's end, then the files back
  EXPECT_FALSE(jobs.marker);
  const std::optional<Outcome> stopped = watch.Notice();
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->kind, Outcome::UpdateStopped);
  EXPECT_TRUE(stopped->updateFailed);
  EXPECT_EQ(stopped->oldBuild, kOld);
  EXPECT_EQ(stopped->newBuild, kNew);
  EXPECT_FALSE(watch.Notice());
  EXPECT_FALSE(watch.HoldsLaunch());
}

TEST_F(UpdateWatchTest, AStopBeforeTheInstallOrDuringARollBack) {
  // The server just ended for it, nothing installed: nothing to put back.
  FindNewer();
  On(0);
  Tick();
  jobs.Finish({});
  Tick();
  ASSERT_EQ(told.Count(Outcome::UpdateEnding), 1u);
  const size_t jobsBefore = jobs.started.size();
  watch.Ending();
  // Nothing to put back: the copies set aside are the server's own, the journal goes.
  ASSERT_EQ(jobs.started.size(), jobsBefore + 1);
  EXPECT_EQ(jobs.Last(), UpdateJob::Clear);
  std::optional<Outcome> o = watch.Notice();
  ASSERT_TRUE(o);
  EXPECT_EQ(o->kind, Outcome::UpdateStopped);
  EXPECT_FALSE(o->updateFailed);
}

TEST_F(UpdateWatchTest, AStopWhileASilentNewBuildIsEndedFinishesItsRollBack) {
  EndForTheUpdate();
  jobs.Finish(Installed(true));
  Tick();
  on.reset();
  answers.a.counts.reset();
  Tick(120);
  ASSERT_EQ(told.Count(Outcome::UpdateNotAnswering), 1u);
  watch.Ending();
  ASSERT_EQ(jobs.Last(), UpdateJob::PutBack);
  EXPECT_EQ(jobs.marker, kNew);
  std::optional<Outcome> o = watch.Notice();
  ASSERT_TRUE(o);
  EXPECT_EQ(o->kind, Outcome::UpdateRolledBack);
}

// The operator switches the new build off before it has answered: that end
// is no verdict on the build, and its grace starts again at its next launch.
TEST_F(UpdateWatchTest, ANewBuildSwitchedOffBeforeItAnswersIsNotRolledBack) {
  EndForTheUpdate();
  jobs.Finish(Installed(true));
  Tick();
  on.reset();
  answers.a.counts.reset();
  Tick(5);
  g.Set(kKeyStartServer, "0");
  Tick(300);
  EXPECT_EQ(told.Count(Outcome::UpdateRolledBack), 0u);
  EXPECT_EQ(jobs.Last(), UpdateJob::Update);
  EXPECT_FALSE(answers.asked);  // nobody to ask while it is off
  g.Set(kKeyStartServer, "1");
  Tick(100);
  On(0);  // answers within the grace of its new launch
  Tick();
  EXPECT_EQ(watch.State(), UpdateWatch::Phase::Idle);
  EXPECT_EQ(watch.Build(), kNew);
  EXPECT_FALSE(jobs.marker);
}

// A grace of 0 (none for the hang check) gives the new build the key's
// default to load its map in, not a verdict at its first silent second.
TEST_F(UpdateWatchTest, NoGraceGivesTheNewBuildTheDefaultOne) {
  g.Set(kKeyGraceSeconds, "0");
  EndForTheUpdate();
  jobs.Finish(Installed(true));
  Tick();
  on.reset();
  answers.a.counts.reset();
  Tick(kDefaultGraceSeconds - 1);
  EXPECT_EQ(told.Count(Outcome::UpdateNotAnswering), 0u);
  Tick();
  ASSERT_EQ(told.Count(Outcome::UpdateNotAnswering), 1u);
  EXPECT_EQ(told.Of(Outcome::UpdateNotAnswering)[0].silenceSeconds, kDefaultGraceSeconds);
}

// A branch the client's command line cannot take as one word: said once,
// no check at all, until it is mended.
TEST_F(UpdateWatchTest, ABranchThatIsNoNameStopsTheChecksUntilMended) {
  update.branch = "beta +force_install_dir C:\\";
  Start();
  Tick(600);
  EXPECT_TRUE(jobs.started.empty());
  ASSERT_EQ(told.Count(Outcome::UpdateBranchRefused), 1u);
  EXPECT_EQ(told.Of(Outcome::UpdateBranchRefused)[0].leftOut, std::vector<std::string>{update.branch});
  update.branch = "beta";
  Tick(31);
  ASSERT_EQ(jobs.started.size(), 1u);
  EXPECT_EQ(jobs.started[0].task.branch, "beta");
  EXPECT_EQ(told.Count(Outcome::UpdateBranchRefused), 1u);
}

TEST_F(UpdateWatchTest, RolledBackBuildIsNotTriedAgain) {
  EndForTheUpdate();
  jobs.Finish(Installed(false));
  Tick();
  jobs.Finish({});
  Tick();
  const size_t before = jobs.started.size();
  Tick(60 * 60);  // the next check, an hour on
  ASSERT_EQ(jobs.started.size(), before + 1);
  CheckFinds(kOld, kNew);
  Tick(3601);
  EXPECT_EQ(told.Count(Outcome::UpdateFound), 1u);
  EXPECT_EQ(told.Count(Outcome::UpdateEnding), 1u);
  EXPECT_EQ(procs.launches(), 2u);
  EXPECT_EQ(watch.Refused(), kNew);
  // The operator clears it: the next check finds it again.
  ASSERT_EQ(jobs.started.size(), before + 2);  // the check of the hour after
  jobs.marker.reset();
  CheckFinds(kOld, kNew);
  Tick();
  EXPECT_EQ(told.Count(Outcome::UpdateFound), 2u);
}

TEST_F(UpdateWatchTest, SameBuildChecksAgainAfterTheSetMinutes) {
  update.checkMinutes = 30;
  Start();
  Tick(30);
  CheckFinds(kOld, kOld);
  Tick();  // the check's end seen: the minutes count from here
  Tick(30 * 60 - 1);
  EXPECT_EQ(jobs.started.size(), 1u);
  Tick();
  EXPECT_EQ(jobs.started.size(), 2u);
  EXPECT_EQ(told.Count(Outcome::UpdateFound), 0u);
  EXPECT_EQ(watch.Build(), kOld);
}

TEST_F(UpdateWatchTest, ChangedSettingsCheckSoon) {
  Start();
  Tick(30);
  CheckFinds(kOld, kOld);
  Tick(60);
  update.branch = "beta";
  Tick(30);
  EXPECT_EQ(jobs.started.size(), 1u);
  Tick();
  ASSERT_EQ(jobs.started.size(), 2u);
  EXPECT_EQ(jobs.started[1].task.branch, "beta");
}

TEST_F(UpdateWatchTest, NothingRunsWithoutTheClient) {
  update.program.clear();
  Start();
  Tick(3 * 3600);
  EXPECT_TRUE(jobs.started.empty());
  EXPECT_FALSE(answers.asked);
  EXPECT_TRUE(told.Of(Outcome::UpdateFound).empty());
  EXPECT_EQ(procs.launches(), 1u);
}

TEST_F(UpdateWatchTest, FilesThatCannotBeSetAsideLeaveTheServerRunning) {
  FindNewer();
  On(0);
  Tick();
  ASSERT_EQ(jobs.Last(), UpdateJob::SetAside);
  UpdateJobDone d;
  d.error = 5;
  jobs.Finish(d);
  Tick(5);
  EXPECT_TRUE(Running());
  EXPECT_EQ(told.Count(Outcome::UpdateEnding), 0u);
  ASSERT_EQ(told.Count(Outcome::UpdateFailed), 1u);
  EXPECT_EQ(told.Of(Outcome::UpdateFailed)[0].error, 5u);
  EXPECT_EQ(watch.State(), UpdateWatch::Phase::Idle);
}

// A server asked where it does not answer (another address, a busy one)
// is no empty server: the update waits as for people on, to the end of the
// wait, and says the people on are unknown.
TEST_F(UpdateWatchTest, ASilentServerIsNotEmptyTheUpdateWaitsToTheEndSayingUnknown) {
  Start();
  Tick(30);
  CheckFinds(kOld, kNew);
  Tick();  // the wait begins
  Tick(59);
  EXPECT_TRUE(Running());
  EXPECT_NE(jobs.Last(), UpdateJob::SetAside);
  ASSERT_EQ(told.Count(Outcome::UpdateWaiting), 1u);  // said once
  EXPECT_EQ(told.Of(Outcome::UpdateWaiting)[0].humans, -1);
  Tick(30 * 60 - 60);
  EXPECT_TRUE(Running());
  EXPECT_EQ(jobs.Last(), UpdateJob::Check);
  Tick();
  ASSERT_EQ(jobs.Last(), UpdateJob::SetAside);
  jobs.Finish({});
  Tick();
  ASSERT_EQ(told.Count(Outcome::UpdateEnding), 1u);
  EXPECT_EQ(told.Of(Outcome::UpdateEnding)[0].humans, -1);
  EXPECT_EQ(told.Of(Outcome::UpdateEnding)[0].waitedMinutes, 30);
}

// The old build never answered the query, so the new build's silence says
// nothing of it: kept, and said, never refused.
TEST_F(UpdateWatchTest, ANewBuildIsJudgedOnlyWhenTheOldOneAnsweredTheSameQuery) {
  g.Set(kKeyEmptyWaitMinutes, "0");
  Start();
  Tick(30);
  CheckFinds(kOld, kNew);
  Tick(10);  // no wait, but the time an answer would take
  EXPECT_EQ(jobs.Last(), UpdateJob::Check);
  Tick();
  ASSERT_EQ(jobs.Last(), UpdateJob::SetAside);
  jobs.Finish({});
  Tick(2);
  ASSERT_EQ(jobs.Last(), UpdateJob::Update);
  jobs.Finish(Installed(true));
  Tick();
  EXPECT_EQ(procs.launches(), 2u);
  Tick(300);
  EXPECT_TRUE(Running());
  EXPECT_EQ(procs.launches(), 2u);
  EXPECT_EQ(told.Count(Outcome::UpdateNotAnswering), 0u);
  EXPECT_EQ(told.Count(Outcome::UpdateRolledBack), 0u);
  EXPECT_FALSE(jobs.marker);
  ASSERT_EQ(told.Count(Outcome::UpdateUnverified), 1u);
  EXPECT_EQ(told.Of(Outcome::UpdateUnverified)[0].newBuild, kNew);
  EXPECT_EQ(told.Of(Outcome::UpdateUnverified)[0].silenceSeconds, 120);
  EXPECT_EQ(watch.Build(), kNew);
  EXPECT_EQ(watch.State(), UpdateWatch::Phase::Idle);
}

// The client missing, failing or the folder not its own: one notice per
// change of why, none while it stays the same, and a good check clears it.
TEST_F(UpdateWatchTest, ACheckThatCannotTellTheBuildsIsToldOncePerCause) {
  Start();
  auto check = [&](CheckFailure fault, std::optional<uint64_t> installed, std::optional<uint64_t> offered) {
    Tick(60 * 60 + 31);
    ASSERT_EQ(jobs.Last(), UpdateJob::Check);
    ASSERT_TRUE(jobs.running);
    UpdateJobDone d;
    d.check.installed = installed;
    d.check.offered = offered;
    d.check.step = Decide(installed, offered, std::nullopt);
    d.check.fault = fault;
    d.check.failure = fault.fault == CheckFault::ExitCode ? "ERROR! Failed to install app '90'" : "";
    jobs.Finish(d);
    Tick();
  };
  const CheckFailure missing{CheckFault::NotStarted, 2};
  check(missing, std::nullopt, std::nullopt);
  ASSERT_EQ(told.Count(Outcome::UpdateCheckFailed), 1u);
  const Outcome first = told.Of(Outcome::UpdateCheckFailed)[0];
  EXPECT_EQ(first.checkFault, static_cast<uint32_t>(CheckFault::NotStarted));
  EXPECT_EQ(first.error, 2u);
  EXPECT_EQ(first.program, update.program);
  check(missing, std::nullopt, std::nullopt);
  EXPECT_EQ(told.Count(Outcome::UpdateCheckFailed), 1u);  // the same cause: once
  check({CheckFault::ExitCode, 8}, kOld, std::nullopt);
  ASSERT_EQ(told.Count(Outcome::UpdateCheckFailed), 2u);
  EXPECT_EQ(told.Of(Outcome::UpdateCheckFailed)[1].exitCode, 8u);
  EXPECT_EQ(told.Of(Outcome::UpdateCheckFailed)[1].text, "ERROR! Failed to install app '90'");
  check({CheckFault::NoManifest, 0}, std::nullopt, kNew);
  EXPECT_EQ(told.Count(Outcome::UpdateCheckFailed), 3u);
  check({}, kOld, kOld);  // good: cleared
  EXPECT_EQ(told.Count(Outcome::UpdateCheckFailed), 3u);
  check({CheckFault::NoManifest, 0}, std::nullopt, kNew);
  EXPECT_EQ(told.Count(Outcome::UpdateCheckFailed), 4u);
}

// The operator asks for a check now: it comes at the next tick, and a newer
// build still waits for an empty server.
TEST_F(UpdateWatchTest, ACheckAskedForComesAtOnceAndStillWaitsForTheEmptyServer) {
  update.program.clear();
  Start();
  Tick();
  EXPECT_FALSE(watch.AskCheck());  // no updates: nothing can come of it
  update.program = "C:\\steamcmd\\steamcmd.exe";
  Tick(31);
  CheckFinds(kOld, kOld);
  Tick(5);
  ASSERT_EQ(jobs.started.size(), 1u);
  EXPECT_TRUE(watch.AskCheck());
  Tick();
  ASSERT_EQ(jobs.started.size(), 2u);
  EXPECT_TRUE(watch.AskCheck());  // one under way: the same one
  Tick();
  EXPECT_EQ(jobs.started.size(), 2u);
  CheckFinds(kOld, kNew);
  On(2);
  Tick(60);
  EXPECT_TRUE(Running());
  EXPECT_EQ(watch.State(), UpdateWatch::Phase::WaitingEmpty);
}

// A stop while the update has the server down: the old files are put back,
// then the old build is started once, unguarded, as a running server is left.
TEST_F(UpdateWatchTest, AStopDuringTheUpdateStartsTheOldBuildOnceUnguarded) {
  struct Case {
    const char* name;
    bool installing;  // the install had begun (else the server just ended for it)
    uint32_t putBackError;
    bool started;
  };
  for (const Case& c : {Case{"installing", true, 0, true}, Case{"just_ended", false, 0, true},
                        Case{"files_not_put_back", true, 32, false}}) {
    SCOPED_TRACE(c.name);
    struct Fresh final : UpdateWatchTest {
      void TestBody() override {}
    } t;
    t.SetUp();
    if (c.installing) {
      t.EndForTheUpdate();
    } else {
      t.FindNewer();
      t.On(0);
      t.Tick();
      t.jobs.Finish({});
      t.Tick();
      ASSERT_EQ(t.told.Count(Outcome::UpdateEnding), 1u);
    }
    ASSERT_FALSE(t.Running());
    t.jobs.putBackError = c.putBackError;
    const size_t launches = t.procs.launches();
    t.g.terminated = true;  // the stop: the body's end follows
    t.g.Execute();
    EXPECT_EQ(t.procs.launches(), launches + (c.started ? 1 : 0));
    ASSERT_EQ(t.told.Count(Outcome::UpdateStopped), 1u);
    ASSERT_EQ(t.told.Count(Outcome::StartedAtStop), c.started ? 1u : 0u);
    if (c.started) {
      EXPECT_NE(t.told.Of(Outcome::StartedAtStop)[0].pid, 0u);
      EXPECT_FALSE(t.told.Of(Outcome::StartedAtStop)[0].commandLine.empty());
    }
  }
}

}  // namespace

namespace {

// A rule before the update's in the list that wants the answers (a pending
// scheduled restart): the update, wanting none, does not stop the exchange.
struct WantsAnswers final : IWatch {
  IServerAnswers& answers;
  explicit WantsAnswers(IServerAnswers& a) : answers(a) {}
  void Observe(const WatchedServer&, const sServerCFG&) override { answers.AlsoAsk(true); }
  std::optional<Outcome> Look(const WatchedServer&, const sServerCFG&) override { return std::nullopt; }
};

// The access rule's verdict as the wiring connects it: while it refuses,
// no check and no install runs and the server runs on; its outcomes are
// told; the next check after it agrees runs.
struct FakeVerdict final : IClientVerdict {
  bool may = true, refusing = false;
  int asked = 0;
  bool MayRun(const std::string& program, std::vector<Outcome>& told) override {
    ++asked;
    if (!may && !refusing) told.push_back({.kind = Outcome::UpdateClientOpen, .file = program});
    refusing = !may;
    return may;
  }
};

struct GatedUpdateWatchTest : UpdateWatchTest {
  FakeVerdict verdict;
  UpdateWatch gated{jobs, answers, [this] { return now; }, [this](const sServerCFG&) { return update; }, &verdict};
  void SetUp() override {
    g.AddWatch(gated);
    g.AddSink(told);
    g.Set(kKeyEmptyWaitMinutes, "30");
  }
};

TEST_F(GatedUpdateWatchTest, AClientOthersMayChangeRunsNoCheckTillFixed) {
  verdict.may = false;
  update.checkMinutes = 5;
  Start();
  Tick(30 + 3 * 5 * 60);
  EXPECT_TRUE(jobs.started.empty()) << "no client runs";
  EXPECT_EQ(verdict.asked, 4) << "asked at each check's time";
  EXPECT_EQ(told.Count(Outcome::UpdateClientOpen), 1u);
  EXPECT_TRUE(Running());
  EXPECT_EQ(procs.launches(), 1u);
  verdict.may = true;
  Tick(5 * 60);
  ASSERT_EQ(jobs.started.size(), 1u);
  EXPECT_EQ(jobs.Last(), UpdateJob::Check);
}

TEST_F(GatedUpdateWatchTest, OpenedBetweenTheCheckAndTheInstallNothingIsSetAside) {
  Start();
  Tick(30);
  CheckFinds(kOld, kNew);
  verdict.may = false;
  On(0);
  Tick(3);
  ASSERT_EQ(jobs.started.size(), 1u) << "no set-aside, no install";
  EXPECT_TRUE(Running());
  EXPECT_EQ(told.Count(Outcome::UpdateEnding), 0u);
  EXPECT_EQ(told.Count(Outcome::UpdateClientOpen), 1u);
}

TEST(UpdateWatchBeside, AnotherRulesAskStands) {
  uint64_t now = 1000;
  FakeQueryChannel channel;
  HangCheck check{channel, [&] { return now; }};
  WantsAnswers asker{check};
  FakeJobs jobs;
  UpdateWatch watch{jobs, check, [&] { return now; }, [](const sServerCFG&) { return UpdateSettings{}; }};
  FakeProcesses procs;
  GuardianOnFakeHost g{procs};
  g.AddWatch(check);
  g.AddWatch(asker);
  g.AddWatch(watch);
  g.Execute();
  g.terminated = false;
  now += 1000;
  g.Tick();
  EXPECT_EQ(channel.sent.size(), 1u);
}

}  // namespace

namespace {

struct SaidLines final : IServerLines {
  std::vector<std::pair<uint64_t, std::string>> said;  // when, the text
  std::vector<std::string> sent;
  const uint64_t* now = nullptr;
  bool Reaches(const sServerCFG&) override { return true; }
  void Send(const std::string& line) override { sent.push_back(line); }
  void Say(const WarningText& w) override { said.emplace_back(*now, w.text); }
};

// People still on when the update's wait runs out are warned 5 min, 1 min
// and 10 s before it ends the server, then the server is asked to quit.
TEST_F(UpdateWatchTest, PeopleStillOnAreWarnedBeforeTheUpdateEndsTheServer) {
  SaidLines lines;
  lines.now = &now;
  watch.WarnThrough(lines);
  g.SetServerLines(lines);
  g.Set(kKeyEmptyWaitMinutes, "6");
  FindNewer();  // people on from here
  for (int i = 0; i < 400 && jobs.Last() != UpdateJob::SetAside; ++i) Tick();
  ASSERT_EQ(jobs.Last(), UpdateJob::SetAside);  // the wait is over: the forced end begins
  const uint64_t forcedAt = now;
  std::vector<uint64_t> secondsBefore;
  for (const auto& [when, text] : lines.said) {
    secondsBefore.push_back((forcedAt - when) / 1000);
    EXPECT_NE(text.find("游戏更新"), std::string::npos);
  }
  EXPECT_EQ(secondsBefore, (std::vector<uint64_t>{300, 60, 10}));
  jobs.Finish({});
  Tick();
  EXPECT_EQ(lines.sent, std::vector<std::string>{"quit"});
}

// The run before died (or stopped) with an update under way: what the start
// does with its journal, before the first launch.
struct UpdateResumeTest : UpdateWatchTest {
  size_t LaunchedAt() const {
    for (size_t i = 0; i < told.all.size(); ++i)
      if (told.all[i].kind == Outcome::Launched) return i;
    return told.all.size();
  }
  size_t FirstAt(Outcome::Kind kind) const {
    for (size_t i = 0; i < told.all.size(); ++i)
      if (told.all[i].kind == kind) return i;
    return told.all.size();
  }
};

TEST_F(UpdateResumeTest, AnInstallCutShortIsPutBackAndToldBeforeTheFirstLaunch) {
  jobs.resumed = {.found = JournalResume::PutBack,
                  .journal = {.phase = UpdateJournal::Installing, .oldBuild = kOld, .newBuild = kNew,
                              .files = {"hlds.exe", "swds.dll", "cstrike\\liblist.gam"}},
                  .error = 0, .filesPutBack = 3, .configsPutBack = true};
  Start();
  ASSERT_EQ(jobs.resumedIn, std::vector<std::string>{FakeGuardianHost::kFolder});
  ASSERT_EQ(told.Count(Outcome::UpdateRolledBack), 1u);
  EXPECT_LT(FirstAt(Outcome::UpdateRolledBack), LaunchedAt());  // put back, then launched
  const Outcome back = told.Of(Outcome::UpdateRolledBack)[0];
  EXPECT_TRUE(back.updateInterrupted);
  EXPECT_FALSE(back.updateFailed);
  EXPECT_EQ(back.oldBuild, kOld);
  EXPECT_EQ(back.newBuild, kNew);
  EXPECT_EQ(back.filesPutBack, 3u);
  EXPECT_TRUE(back.configsPutBack);
  EXPECT_EQ(jobs.marker, std::nullopt);  // nobody judged it: not refused
  EXPECT_EQ(watch.State(), UpdateWatch::Phase::Idle);
  Tick(30);
  ASSERT_EQ(jobs.Last(), UpdateJob::Check);  // the next check finds it again
  EXPECT_EQ(jobs.resumedIn.size(), 1u);     // taken up once per run
}

TEST_F(UpdateResumeTest, ABuildStoppedBeforeItsVerdictIsJudgedFromTheFirstLaunch) {
  // The old build had answered before the update: the new one is judged.
  const UpdateResumed verifying{
      .found = JournalResume::Verify,
      .journal = {.phase = UpdateJournal::Verifying, .oldBuild = kOld, .newBuild = kNew, .oldAnswered = true}};
  {
    // Silent past its grace: ended and rolled back, the build refused.
    jobs.resumed = verifying;
    Start();
    EXPECT_EQ(watch.State(), UpdateWatch::Phase::Verifying);
    EXPECT_EQ(told.Count(Outcome::UpdateRolledBack), 0u);
    EXPECT_TRUE(Running());
    Tick(121);
    ASSERT_EQ(told.Count(Outcome::UpdateNotAnswering), 1u);
    EXPECT_EQ(told.Of(Outcome::UpdateNotAnswering)[0].newBuild, kNew);
    Tick();
    ASSERT_EQ(jobs.Last(), UpdateJob::PutBack);
    EXPECT_EQ(jobs.started.back().wanted, kNew);
    EXPECT_EQ(jobs.marker, kNew);
    EXPECT_EQ(procs.launches(), 1u);  // the old build launches once it is back
    jobs.Finish({});
    Tick();
    EXPECT_EQ(procs.launches(), 2u);
    ASSERT_EQ(told.Count(Outcome::UpdateRolledBack), 1u);
    EXPECT_EQ(told.Of(Outcome::UpdateRolledBack)[0].oldBuild, kOld);
  }
}

TEST_F(UpdateResumeTest, ABuildThatAnswersAfterTheStartIsKeptAndItsJournalCleared) {
  jobs.resumed = {.found = JournalResume::Verify,
                  .journal = {.phase = UpdateJournal::Verifying, .oldBuild = kOld, .newBuild = kNew}};
  Start();
  Tick(5);
  On(0);
  Tick();
  EXPECT_EQ(watch.State(), UpdateWatch::Phase::Idle);
  EXPECT_EQ(watch.Build(), kNew);
  ASSERT_FALSE(jobs.started.empty());
  EXPECT_EQ(jobs.Last(), UpdateJob::Clear);
  EXPECT_EQ(told.Count(Outcome::UpdateRolledBack), 0u);
}

TEST_F(UpdateResumeTest, AJournalThatDoesNotReadIsToldAndNothingIsDone) {
  jobs.resumed = {.found = JournalResume::Unreadable};
  Start();
  ASSERT_EQ(told.Count(Outcome::UpdateFailed), 1u);
  EXPECT_NE(told.Of(Outcome::UpdateFailed)[0].text.find(kJournalFile), std::string::npos);
  EXPECT_EQ(told.Count(Outcome::UpdateRolledBack), 0u);
  EXPECT_TRUE(jobs.started.empty());
  EXPECT_EQ(procs.launches(), 1u);  // the server runs as it is
}

}  // namespace

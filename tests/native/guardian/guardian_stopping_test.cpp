// A guardian whose stop has been accepted starts nothing, takes over
// nothing and ends nothing on a watch's word; its body returns only after a
// tick that was running is over; and nothing keeps the query socket open
// while nothing queries.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "FakeGuardianHost.h"
#include "FakeProcesses.h"
#include "FakeQueryChannel.h"
#include "hang/HangCheck.h"
#include "schedule/ScheduledRestart.h"
#include "guardian/ServerProgram.h"

using namespace zn;

namespace {

// Runs a step at the moment an outcome of one kind is told.
struct StepOn final : IOutcomeSink {
  Outcome::Kind kind = Outcome::Nothing;
  std::function<void()> step;
  void Told(const Outcome& o) override {
    if (o.kind == kind && step) step();
  }
};

// A host whose stop comes while the launch looks for a server to take over.
struct StopDuringTheLook : GuardianOnFakeHost {
  using GuardianOnFakeHost::GuardianOnFakeHost;
  bool ClaimServer(const std::string& program) override {
    terminated = true;
    return GuardianOnFakeHost::ClaimServer(program);
  }
};

TEST(GuardianStopping, NoLaunchNoTakeOverOnceTheStopIsAccepted) {
  const std::string program = ServerProgramPath(FakeGuardianHost::kFolder);
  struct Row {
    const char* name;
    bool serverToTakeOver;
  };
  for (const Row& row : {Row{"nothing running", false}, Row{"a server to take over", true}}) {
    SCOPED_TRACE(row.name);
    {
      // Accepted as the body starts, before its first attempt.
      FakeProcesses procs;
      if (row.serverToTakeOver) procs.RunFrom(program, 10);
      GuardianOnFakeHost g{procs};
      StepOn stop;
      stop.kind = Outcome::ServiceStarted;
      stop.step = [&] { g.terminated = true; };
      g.AddSink(stop);
      g.Execute();
      EXPECT_TRUE(procs.calls.empty());
      EXPECT_TRUE(procs.lookedFrom.empty()) << "nothing looked for";
      EXPECT_EQ(ServerProcess.hProcess, nullptr) << "nothing taken over";
      EXPECT_EQ(g.removes, 0);
    }
    {
      // Accepted while the launch got ready: the creation is not made.
      FakeProcesses procs;
      StopDuringTheLook g{procs};
      g.Execute();
      EXPECT_TRUE(procs.calls.empty());
      EXPECT_EQ(g.removes, 0) << "a stop is no giving up";
    }
    {
      // Accepted as a tick relaunches an ended server.
      FakeProcesses procs;
      GuardianOnFakeHost g{procs};
      g.Execute();
      g.terminated = false;
      ASSERT_EQ(procs.launches(), 1u);
      if (row.serverToTakeOver) procs.RunFrom(program, 5000);
      StepOn stop;
      stop.kind = Outcome::Relaunching;
      stop.step = [&] { g.terminated = true; };
      g.AddSink(stop);
      procs.End(0, 1);
      g.Tick();
      EXPECT_EQ(procs.calls.size(), 1u);
      EXPECT_EQ(ServerProcess.dwProcessId, FakeProcesses::Pid(0)) << "the ended one, still; nothing new held";
    }
  }
}

TEST(GuardianStopping, EveryCreationIsMadeInsideTheStopGate) {
  FakeProcesses procs;
  GuardianOnFakeHost g{procs};
  int outside = 0;
  procs.launchable = [&](const TCreateProcessCall&) {
    outside += !g.inGate;
    return procs.calls.size() % 3 != 1;  // some attempts fail, so retries come too
  };
  g.Set(kKeyAutoRetry, "1");
  g.Execute();
  g.terminated = false;
  for (int i = 0; i < 5; ++i) {
    procs.EndProcess(ServerProcess.hProcess, 1);
    g.Tick();
  }
  EXPECT_GE(procs.calls.size(), 6u);
  EXPECT_EQ(outside, 0);
}

// The watches that end a running server, each with a cause to end it now.
struct WatchRig {
  // The body runs at 04:59:30 local time, 05:00 comes 30 ticks later.
  uint64_t now = 7'000'000;
  const uint64_t startedAt = now;
  FakeQueryChannel channel;
  HangCheck check{channel, [this] { return now; }};
  ScheduledRestart restart{[this] { return Local(); }, [this] { return now; }};
  FakeProcesses procs;
  GuardianOnFakeHost g{procs};

  WatchRig() {
    restart.AskThrough(check);
    g.AddWatch(check);
    g.AddWatch(restart);
    g.Set(kKeySilenceSeconds, "3");
    g.Set(kKeyGraceSeconds, "0");
  }
  LocalTime Local() const {
    const int s = 4 * 3600 + 59 * 60 + 30 + static_cast<int>((now - startedAt) / 1000);
    return {2026, 6, 1, s / 3600, s / 60 % 60};
  }
  // Ticks a second apart; whether the server was ended by then.
  bool EndedWithin(int ticks) {
    void* server = ServerProcess.hProcess;
    for (int i = 0; i < ticks; ++i) {
      now += 1000;
      g.Tick();
      uint32_t code = 0;
      if (procs.ExitCode(server, code) && code != kStillActive) return true;
    }
    return false;
  }
};

TEST(GuardianStopping, AStoppingGuardianLeavesItsServerRunning) {
  struct Row {
    const char* name;
    std::function<void(WatchRig&)> cause;
  };
  const Row rows[] = {
      {"a hang verdict", [](WatchRig& t) { t.g.Set(kKeyHangCheck, "1"); }},  // nothing ever answers
      {"a due scheduled restart",
       [](WatchRig& t) {
         t.g.Set(kKeyRestartTimes, "05:00");
         t.channel.answer = [] { return FakeInfoReply(0, 0); };  // nobody on: due at once
       }},
  };
  for (const Row& row : rows) {
    for (const bool stopping : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (stopping ? ", stopping" : ", serving"));
      WatchRig t;
      row.cause(t);
      t.g.Execute();
      t.g.terminated = stopping;
      EXPECT_EQ(t.EndedWithin(60), !stopping);
      if (stopping) {
        EXPECT_TRUE(t.procs.terminations.empty());
        EXPECT_FALSE(t.channel.open) << "a stopping guardian queries nothing";
      }
    }
  }
}

TEST(GuardianStopping, TheSocketGoesWhenNothingQueries) {
  WatchRig t;
  t.g.Set(kKeyHangCheck, "1");
  t.g.Execute();
  t.g.terminated = false;
  t.now += 1000;
  t.g.Tick();
  ASSERT_TRUE(t.channel.open);
  // Switched off with the check turned off in the same edit: the server is
  // ended and no watch looks again.
  t.g.Set(kKeyStartServer, "0");
  t.g.Set(kKeyHangCheck, "0");
  for (int i = 0; i < 3; ++i) {
    t.now += 1000;
    t.g.Tick();
  }
  EXPECT_FALSE(t.channel.open);
}

TEST(GuardianStopping, TheBodyReturnsOnlyAfterATickThatWasRunning) {
  FakeProcesses procs;
  GuardianOnFakeHost g{procs};
  g.Execute();
  g.terminated = false;
  // The tick's relaunch is held inside its creation until released.
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> inside{false};
  procs.launchable = [&](const TCreateProcessCall&) {
    if (!inside.exchange(true)) {
      entered.set_value();
      released.wait();
    }
    return true;
  };
  procs.End(0, 1);
  // Told by the tick itself, as the last thing it does under its lock: a
  // flag set by the tick's thread after the call returns could be late.
  struct LastOfTick final : IOutcomeSink {
    std::atomic<bool> over{false};
    void Told(const Outcome&) override {}
    void Tick() override { over = true; }
  } last;
  g.AddSink(last);
  std::atomic<bool>& tickOver = last.over;
  std::thread tick([&] { g.Tick(); });
  entered.get_future().wait();
  std::atomic<bool> tickOverWhenEnded{false};
  std::atomic<bool> ended{false};
  std::thread body([&] {
    g.StopWatching();
    tickOverWhenEnded = tickOver.load();
    ended = true;
  });
  // However long the body is given, it cannot end while the tick runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(ended.load());
  release.set_value();
  tick.join();
  body.join();
  EXPECT_TRUE(tickOverWhenEnded.load());
  EXPECT_FALSE(g.timer) << "the tick's launch turned the timer on again, and the end off";
  EXPECT_EQ(g.events.back(), "timer off");
}

}  // namespace

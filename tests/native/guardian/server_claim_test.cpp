// Two guardians of one host whose settings name one server file: the one
// that guards it goes on alone, the other launches, takes over and ends
// nothing, says so once, and guards the file once the first no longer does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeGuardianHost.h"
#include "FakeProcesses.h"
#include "ToldSink.h"
#include "guardian/ServerProgram.h"

using namespace zn;

namespace {

struct ServerClaimTest : ::testing::Test {
  FakeProcesses procs;  // one host's processes
  FakeClaims claims;
  // B guards its own folder; G's file was edited to name B's folder and port.
  GuardianOnFakeHost b{procs};
  ToldSink bTold;
  const std::string bFolder = "C:\\b\\";
  const std::string bProgram = ServerProgramPath(bFolder);

  void SetUp() override {
    b.claims = &claims;
    b.AddSink(bTold);
    Point(b, bFolder);
    b.Execute();
    b.terminated = false;
    ASSERT_EQ(procs.launches(), 1u);
  }
  static void Point(FakeGuardianHost& host, const std::string& folder) {
    host.Set(kKeyServerPath, folder);
    host.Set(kKeyServerParams, "-port 28000");
  }
  size_t RunningFromB() const {
    size_t n = 0;
    for (const FakeProcesses::Proc& p : procs.procs) n += p.running && p.program == bProgram;
    return n;
  }
};

TEST_F(ServerClaimTest, TheSecondGuardianLeavesTheServerToTheFirstUntilItIsGone) {
  // FakeGuardianHost's constructor forgets the process-wide server record,
  // as the second guardian's own process would start without one; the
  // first one's relaunches are played by hand from here on.
  GuardianOnFakeHost g{procs};
  ToldSink gTold;
  g.claims = &claims;
  g.AddSink(gTold);
  Point(g, bFolder);
  g.Execute();
  g.terminated = false;
  EXPECT_EQ(procs.launches(), 1u) << "the second launched one beside the first's";
  EXPECT_EQ(gTold.Count(Outcome::TakenOver), 0u);
  ASSERT_EQ(gTold.Count(Outcome::GuardedElsewhere), 1u);
  EXPECT_EQ(gTold.all.back().program, bProgram);
  EXPECT_EQ(ServerProcess.hProcess, nullptr);

  // The first one's server ends several times; the second relaunches none
  // of them, ended or relaunched by the first, and tells nothing new.
  size_t current = 0;
  for (int i = 0; i < 4; ++i) {
    procs.End(current, 1);
    g.Tick();
    EXPECT_EQ(RunningFromB(), 0u) << "round " << i << ": the second started one";
    current = procs.RunFrom(bProgram, 1000 + i, "-port 28000");
    g.Tick();
    EXPECT_EQ(RunningFromB(), 1u) << "round " << i;
  }
  EXPECT_EQ(procs.launches(), 1u);
  EXPECT_EQ(gTold.Count(Outcome::GuardedElsewhere), 1u) << "told once, not every tick";
  EXPECT_TRUE(procs.terminations.empty());

  // Switched off, it does not end the other's server either.
  const size_t server = current;
  g.Set(kKeyStartServer, "0");
  g.Tick();
  EXPECT_TRUE(procs.procs[server].running);
  g.Set(kKeyStartServer, "1");

  // The first guardian is gone (stopped, removed, its process ended): the
  // next tick takes its server over.
  b.Release();
  g.Tick();
  EXPECT_EQ(gTold.Count(Outcome::TakenOver), 1u);
  EXPECT_EQ(ServerProcess.dwProcessId, FakeProcesses::Pid(server));
  EXPECT_EQ(claims.holder.at(bProgram), static_cast<const void*>(&static_cast<FakeGuardianHost&>(g)));
}

TEST_F(ServerClaimTest, ToldAgainOnlyAfterItChangedAndTheOldClaimGoesWithNewSettings) {
  GuardianOnFakeHost g{procs};
  ToldSink gTold;
  g.claims = &claims;
  g.AddSink(gTold);
  Point(g, "C:\\g\\");
  g.Execute();
  g.terminated = false;
  ASSERT_EQ(claims.holder.count(ServerProgramPath("C:\\g\\")), 1u);

  // Edited to name B's folder; its own server ends.
  Point(g, bFolder);
  procs.EndProcess(ServerProcess.hProcess, 1);
  g.Tick();
  EXPECT_EQ(gTold.Count(Outcome::GuardedElsewhere), 1u);
  EXPECT_EQ(claims.holder.count(ServerProgramPath("C:\\g\\")), 0u) << "it guards its old file no more";
  g.Tick();
  g.Tick();
  EXPECT_EQ(gTold.Count(Outcome::GuardedElsewhere), 1u);

  // Edited back, it guards its own file again; to B's once more: told again.
  Point(g, "C:\\g\\");
  g.Tick();
  EXPECT_EQ(gTold.Count(Outcome::Launched), 2u);
  Point(g, bFolder);
  procs.EndProcess(ServerProcess.hProcess, 1);
  g.Tick();
  EXPECT_EQ(gTold.Count(Outcome::GuardedElsewhere), 2u);
}

}  // namespace
